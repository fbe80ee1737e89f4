// Writing the memory image to the file chosen in the save dialog.
#include "app/TProjFm.h"
#include "base/TextFile.h"
#include "image/HexWriter.h"

namespace {

THexImage ImageOf(const TProjFm& fm) {
  return THexImage{fm.Image.FRomData,
                   fm.Image.FEepromData,
                   fm.FuseEditFM.IDedit.Text,
                   fm.Config.FFuse,
                   fm.Chip.Geometry(fm.Ctl.EepLineMode.Checked),
                   fm.Engine.RomProgramSize(),
                   fm.Engine.EepromProgramSize()};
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
