// The chip list editor command and the device list.
#include "app/TProjFm.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "chipdb/ChipRecord.h"
#include "chipdb/SyntaxCheck.h"

namespace {

// The CHIPNAME line of the selector's entry index, empty when there is none.
std::string RecordName(const TStringList& chipInfo, int index) {
  const int r = FindRecordLine(chipInfo, index);
  return r < 0 ? std::string() : chipInfo[static_cast<size_t>(r)];
}

// The selector's entry whose record carries that CHIPNAME line, or -1.
int EntryOfRecord(const TStringList& chipInfo, const std::string& name) {
  for (int k = 0; FindRecordLine(chipInfo, k) >= 0; ++k)
    if (RecordName(chipInfo, k) == name) return k;
  return -1;
}

}  // namespace

void TProjFm::Edit1Click() {
  const std::string path = FExeDir + "chipinfo.cid";
  TStringList lines;
  if (!FileExists(path) || !LoadLinesFromFile(path, lines, nullptr, kMaxChipListBytes)) {
    View.MessageDlg("chipinfo.cid file is missing", mtError, mbOK);
    Close();
    return;
  }
  EditFm.FListChanged = false;
  EditFm.FChipLines = lines;
  EditFm.FormShow();
  View.ShowModal(EditFm);
  EditFm.FormCloseQuery(View);

  if (EditFm.FListChanged) {
    std::string error;
    if (!SaveLinesToFile(path, EditFm.FChipLines, &error)) {
      // The old file stays whole; the list in use stays as it was.
      View.MessageDlg("Chip list could not be saved", mtError, mbOK, error);
    } else {
      // The chip in use stays selected, with its image, while the list still
      // offers it: a flag changed on another chip must not cost the work.
      const std::string chip = RecordName(FChipInfo, FSelectedChip);
      const TRomWords rom = Image.FRomData;
      Ctl.ChipSelect.Items.clear();
      Ctl.ChipSelect.ItemIndex = -1;
      DrawBlankSocket();
      if (!CheckAndLoadChipData()) {
        Close();
        return;
      }
      if (const int kept = chip.empty() ? -1 : EntryOfRecord(FChipInfo, chip); kept != -1) {
        Ctl.ChipSelect.ItemIndex = FSelectedChip = kept;
        Image.FRomData = rom;
        DrawTheSocket();
      } else {
        // The chip left the list, and its image and lines go with it.
        FSelectedChip = -1;
        ResetCodeMemory(false, true);
        SetCaption();
        View.Repaint();
      }
    }
  }
  SetTheCurrentDirectory();
  Ctl.StatusLabel.Caption = "Ready";
}

void TProjFm::DevList1Click() {
  FWorkList = Ctl.ChipSelect.Items;
  SaveLinesToFile(GetCurrentDir() + "devlist.txt", FWorkList);
}
