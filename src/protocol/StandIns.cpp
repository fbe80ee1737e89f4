// Stand-ins until the protocol engine lands.
#include "app/TProjFm.h"

void TProjFm::Watchdog() {}
void TProjFm::SetProgramVersion(int type, bool) {
  static const char* const kCaption[] = {"Quenzil ", "Quenzil   ", "Quenzil PRG", "Quenzil.", "Quenzil.", "Quenzil."};
  FBoardType = type;
  for (int i = 0; i < 6; ++i) Ctl.ModelItems[i].Checked = i == type;
  int row = type < 0 ? 0 : (type > 5 ? 5 : type);
  bool polarity = row == 1 || row == 2;
  FResetPolarity = polarity ? Ctl.Positive1.Checked : false;
  Ctl.ResetPolarity1.Enabled = polarity;
  FCaptionBase = kCaption[row];
  FlyForm.Caption = FCaptionBase;
  Ctl.ChipSelect.ItemIndex = -1;
  FCaptionBase += " Re.1.30 ";
  SetCaption();
}
void TProjFm::ResetProgrammer() {}
void TProjFm::ResetSerial(bool showReady) {
  Timer1.SetEnabled(false);
  if (showReady) Ctl.StatusLabel.Caption = "Ready";
}
void TProjFm::SetProgrammerReset(bool level) {
  if (Serial1.Active()) Serial1.SetModemLine(1, level);
}
bool TProjFm::CheckButtonsAllow(bool chipRequired) {
  if (chipRequired && !IsChipSelected()) return false;
  if (!Serial1.Active()) {
    View.MessageDlg("COM port innactive, cannot execute selected function.", mtError, mbOK);
    return false;
  }
  return true;
}
void TProjFm::DisableUserButtons() {}
void TProjFm::InitialiseProgrammerVariables(int) {}
void TProjFm::Serial1RxData() {}
void TProjFm::ProgrammerModelClick(int) {}
void TProjFm::Positive1Click() {}
void TProjFm::Negative1Click() {}
void TProjFm::Reset1Click() {}
void TProjFm::Version1Click() {}
void TProjFm::ProgButtClick() {}
void TProjFm::ReadButtClick() {}
void TProjFm::VerfButtClick() {}
void TProjFm::BlankButtClick() {}
void TProjFm::CanButtClick() {}
void TProjFm::ReadChipID1Click() {}
void TProjFm::ReadDebugClick() {}
void TProjFm::WriteDebugClick() {}
void TProjFm::AutoProgramClick() {}
