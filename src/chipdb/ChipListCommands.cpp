// The chip list editor command and the device list.
#include "app/FileUtils.h"
#include "app/TProjFm.h"
#include "app/TextFile.h"
#include "chipdb/SyntaxCheck.h"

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
      Ctl.ChipSelect.Items.clear();
      Ctl.ChipSelect.ItemIndex = -1;
      DrawBlankSocket();
      if (!CheckAndLoadChipData()) {
        Close();
        return;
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
