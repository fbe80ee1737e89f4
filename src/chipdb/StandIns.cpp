// Stand-ins until the chip database lands: an empty chip list.
#include "app/TProjFm.h"

bool TProjFm::CheckAndLoadChipData() {
  FChipInfo.clear();
  Ctl.ChipSelect.Items.clear();
  Ctl.ChipSelect.ItemIndex = -1;
  return true;
}
void TProjFm::DeleteUnwantedChipData() {}
int TProjFm::ExtractChipNames() { return 0; }
void TProjFm::ExtractChipInfo() {}
void TProjFm::SelectTheChip() {}
void TProjFm::PreSelectChip() {
  FileSaveQuery(false);
  SelectTheChip();
  ResetCodeMemory(false, true);
  SetCaption();
}
void TProjFm::ChipSelectChange() {
  PreSelectChip();
  Ctl.StatusLabel.Caption = "Ready";
}
int TProjFm::FindChipCBText(const std::string& name) {
  std::string rest = name.rfind("PIC", 0) == 0 ? name.substr(3) : name;
  for (size_t i = 0; i < Ctl.ChipSelect.Items.size(); ++i)
    if (Ctl.ChipSelect.Items[i] == rest) return static_cast<int>(i);
  return -1;
}
bool TProjFm::IsChipSelected() {
  if (Ctl.ChipSelect.ItemIndex != -1) return true;
  View.MessageDlg("Please select a processor", mtInformation, mbOK);
  return false;
}
void TProjFm::DrawBlankSocket() {}
void TProjFm::DrawTheSocket() {}
void TProjFm::Edit1Click() {}
void TProjFm::DevList1Click() {}
