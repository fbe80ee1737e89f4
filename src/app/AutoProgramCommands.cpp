// Automatic programming switched on and off, and what it shows in the main
// and the fly window.
#include "app/AutoProgramMenu.h"
#include "app/TProjFm.h"

void SetOptionsBesideAutoProgram(TMainControls& c, bool enabled) {
  for (TMenuItem* item : {&c.EditHEXCode1, &c.Edit1, &c.FuseValue1, &c.ReadCalibrationWords1, &c.ReadChipID1,
                          &c.IgnoreBlankCheck1, &c.VerifyAll1, &c.FlyWindow1, &c.AutoUpdateFiles1, &c.ICSPMode1,
                          &c.CalProgramOptions1, &c.EepLineMode, &c.Production1})
    item->Enabled = enabled;
}

void TProjFm::AutoProgramClick() {
  if (Ctl.AutoProgram.Checked) {
    if (Engine.WaitingForChip()) {
      Engine.ResetSerial(false);
      return;
    }
    // A chip is being programmed: it is finished, not left half-written with
    // the board in programming mode, and the end of its programming returns
    // to idle instead of waiting for its removal.
    Ctl.AutoProgram.Checked = false;
    Engine.EndAutoProgramming();
    Ctl.AutoLabel.Caption.clear();
    EndAutoProgramDisplay();
    Ctl.Options1.Enabled = false;
    return;
  }
  if (!CheckButtonsAllow(false)) return;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    Engine.SetOutcome(TOutcomeKind::NothingToDo);
    View.MessageDlg("Nothing to program", mtInformation, mbOK);
    return;
  }
  if (Ctl.ICSPMode1.Checked)
    View.MessageDlg("Auto Program Mode may not work correctly when ICSP is enabled.", mtInformation, mbOK);
  if (!StartProductionRun()) return;
  Ctl.AutoProgram.Checked = true;
  Ctl.AutoLabel.Caption = "Auto";
  ShowChipCounts(0, 0);
  Ctl.ICSPMode1.Enabled = false;
  FlyForm.ProgButt.Visible = FlyForm.VerfButt.Visible = false;
  FlyForm.StatusLabel.Caption.clear();
  FlyForm.StatusLabel.Visible = true;
  DisableUserButtons();
  Engine.StartAutoProgram(OperationOptions());
}

void TProjFm::EndAutoProgramDisplay() {
  FlyForm.ProgButt.Visible = FlyForm.VerfButt.Visible = true;
  FlyForm.StatusLabel.Caption.clear();
  FlyForm.StatusLabel.Visible = false;
  FlyForm.CountLabel.Caption.clear();
}

void TProjFm::SetAutoStatus(const std::string& text) {
  Ctl.StatusLabel.Caption = text;
  FlyForm.StatusLabel.Caption = text;
}
