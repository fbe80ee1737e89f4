// Reading one HEX file into the staged load for the selected chip.
#include <algorithm>

#include "app/TProjFm.h"
#include "base/TextFile.h"
#include "image/HexReader.h"

namespace {

// A bad line is quoted in its message only as far as a dialog can show it.
constexpr size_t kQuoted = kHexLineKept - 1;

std::string Quoted(const std::string& line) { return line.size() > kQuoted ? line.substr(0, kQuoted) + "..." : line; }

}  // namespace

int TProjFm::ScanHexFile() { return ScanHexLines(FWorkList, Image.FStaged.Error); }

bool TProjFm::LoadTheHexFile(const std::string& FileName) {
  std::string error;
  if (!ReadHexLines(FileName, FWorkList, error)) {
    View.MessageDlg("Error loading file", mtError, mbOK, error);
    return false;
  }
  int bad = ScanHexFile();
  if (bad >= 0) {
    View.MessageDlg("Error in HEX file - line " + std::to_string(bad) + "\r\r" + Quoted(FWorkList[bad]) + "\r\r" +
                        Image.FStaged.Error,
                    mtError, mbOK);
    return false;
  }
  const TChipGeometry chip = Chip.Geometry(Ctl.EepLineMode.Checked);
  THexStage stage = BlankStage(chip);
  struct TPass {
    const char* Name;
    int (*Run)(const TStringList&, const TChipGeometry&, THexStage&);
  };
  static constexpr TPass kPasses[] = {{"ROM", NewExtractROMData},
                                      {"EEPROM", NewExtractEEPROMData},
                                      {"ID", NewExtractIDData},
                                      {"FUSE", NewExtractFuseData}};
  for (const TPass& pass : kPasses) {
    int line = pass.Run(FWorkList, chip, stage);
    if (line < 0 && pass.Run == NewExtractIDData && chip.Family() != TCoreFamily::Bit16) stage.IdText.resize(4);
    if (line >= 0) {
      View.MessageDlg(std::string("Error in HEX file - ") + pass.Name + "\r\rLine: " + std::to_string(line) + "\r\r" +
                          FWorkList[line],
                      mtError, mbOK);
      return false;
    }
  }
  const bool otherCore =
      HexLinesForOtherCore(FWorkList, chip) ||
      std::any_of(stage.Rom.begin(), stage.Rom.end(), [this](uint16_t word) { return word > Chip.FRomBlank; });
  if (otherCore && View.Ask(TQuestion::OtherCoreType,
                            "This data appears to be for a different core type\rand may not function with the "
                            "selected device.\r\rData will be truncated. Continue loading?",
                            mtConfirmation, mbYesNo) == mrNo)
    return false;
  for (uint16_t& word : stage.Rom) word &= Chip.FRomBlank;
  if (HexLinesLackEnd(FWorkList)) {
    // Taken as it is, but named: a run started from an IDE refuses it later.
    Image.FFilesWithoutEnd.push_back(FileName);
    if (!FCommandLineProgramming)
      View.MessageDlg("The HEX file [ " + FileName + " ] has no end-of-file record:\rit may have been cut short.",
                      mtInformation, mbOK);
  }
  Image.FStaged = std::move(stage);
  return true;
}
