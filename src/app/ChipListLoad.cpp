// Loading chipinfo.cid: read, check, drop what the board is not offered, fill
// the chip selector.
#include "app/TProjFm.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "chipdb/ChipRecord.h"
#include "chipdb/SyntaxCheck.h"

bool TProjFm::CheckAndLoadChipData() {
  FChipInfo.clear();
  const std::string path = FExeDir + "chipinfo.cid";
  if (FileExists(path) && !LoadLinesFromFile(path, FChipInfo, nullptr, kMaxChipListBytes)) FChipInfo.clear();

  bool ok = false;
  if (FChipInfo.empty()) {
    View.MessageDlg("Chip configuration file is missing or contains no data", mtError, mbOK);
  } else if (int n = SyntaxCheckChipList(); n != -1) {
    const std::string line = n < static_cast<int>(FChipInfo.size()) ? FChipInfo[n] : std::string();
    View.MessageDlg("Chip configuration file contains syntax errors.\r\r" + FCheckChipName + "  Line " +
                        std::to_string(n) + "  " + line,
                    mtError, mbOK);
  } else {
    DeleteUnwantedChipData();
    if (ExtractChipNames() == 0)
      View.MessageDlg("Chip configuration file contains no chip information", mtError, mbOK);
    else
      ok = true;
  }
  // The selector's entries index the records of FChipInfo; after a failure
  // they would name records that are not there.
  if (!ok) {
    Ctl.ChipSelect.Items.clear();
    Ctl.ChipSelect.ItemIndex = -1;
  }
  Image.FRomData.clear();
  View.Repaint();
  return ok;
}

int TProjFm::SyntaxCheckChipList() { return ::SyntaxCheckChipList(FChipInfo, FCheckChipName); }

void TProjFm::DeleteUnwantedChipData() { RemoveUnwantedRecords(FChipInfo, Engine.BoardType()); }

int TProjFm::ExtractChipNames() {
  Ctl.ChipSelect.Items = OfferedChipNames(FChipInfo);
  Ctl.ChipSelect.ItemIndex = -1;
  FSelectedChip = -1;
  return static_cast<int>(Ctl.ChipSelect.Items.size());
}
