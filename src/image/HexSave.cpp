// Writing the memory image to the file chosen in the save dialog.
#include "app/TProjFm.h"
#include "base/TextFile.h"
#include "image/HexWriter.h"

namespace {

THexImage ImageOf(const TProjFm& fm) {
  return THexImage{fm.Image.FRomData,         fm.Image.FEepromData, fm.FuseEditFM.IDedit.Text, fm.Config.FFuse,
                   fm.Chip.FRomSize,          fm.Chip.FEepromSize,  fm.Chip.FRomBlank,         fm.Chip.FCoreType,
                   fm.Chip.FFuseCount,        fm.Chip.FIdAfterRom,  fm.FRomProgramSize,        fm.FEepromProgramSize,
                   fm.Ctl.EepLineMode.Checked};
}

// A cell the image does not hold (a read cut short) counts as blank.
bool IsBlankCell(const TStringList& cells, int index, const std::string& blank) {
  return index >= static_cast<int>(cells.size()) || cells[index] == blank;
}

}  // namespace

// The lines go to a temporary file that replaces the old one only when
// complete, so a failed save leaves the previous file as it was.
static bool WriteHexLines(TProjFm& fm, bool built) {
  std::string error;
  if (built && SaveLinesToFile(fm.SaveDialog1.FileName, fm.FWorkList, &error)) return true;
  fm.View.MessageDlg("A problem occurred while trying to save the HEX file", mtError, mbOK, error);
  return false;
}

bool TProjFm::SaveINHX8MFile() { return WriteHexLines(*this, BuildINHX8MLines(ImageOf(*this), FWorkList)); }

bool TProjFm::SaveINHX32File() {
  FuseEditFM.IDedit.Text = ExtendedId(FuseEditFM.IDedit.Text);
  return WriteHexLines(*this, BuildINHX32Lines(ImageOf(*this), FWorkList));
}

void TProjFm::SetProgrammingDataSize() {
  // A chip without ROM or EEPROM sends none: no count left from an earlier chip.
  FRomProgramSize = FEepromProgramSize = 0;
  if (Chip.FRomSize != 0) {
    FRomProgramSize = Chip.FRomSize;
    // Trailing blank words are not sent, except where the last word holds
    // the oscillator calibration.
    const std::string blank = std::to_string(Chip.FRomBlank);
    if (!Chip.FCalWord)
      while (FRomProgramSize > 0 && IsBlankCell(Image.FRomData, FRomProgramSize - 1, blank)) --FRomProgramSize;
  }
  while (FRomProgramSize % 32 != 0) ++FRomProgramSize;
  if (Chip.FEepromSize != 0) {
    FEepromProgramSize = Chip.FEepromSize;
    while (FEepromProgramSize > 0 && IsBlankCell(Image.FEepromData, FEepromProgramSize - 1, "255"))
      --FEepromProgramSize;
    if (FEepromProgramSize % 2 != 0) ++FEepromProgramSize;
  }
}
