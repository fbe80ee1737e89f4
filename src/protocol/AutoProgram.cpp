// Automatic programming: the board waits for a chip, the program programs
// it, the board waits for its removal, and round again until stopped.
#include "app/TProjFm.h"
#include "protocol/AutoProgramMenu.h"
#include "protocol/WireProtocol.h"

namespace {

// The board waits for a chip to go in or come out: nothing is being written.
bool WaitingForChip(int step) { return step == 600 || step == 601 || step == 502 || step == 503; }

}  // namespace

void SetOptionsBesideAutoProgram(TMainControls& c, bool enabled) {
  for (TMenuItem* item :
       {&c.EditHEXCode1, &c.Edit1, &c.FuseValue1, &c.ReadCalibrationWords1, &c.ReadChipID1, &c.IgnoreBlankCheck1,
        &c.FlyWindow1, &c.AutoUpdateFiles1, &c.ICSPMode1, &c.CalProgramOptions1, &c.EepLineMode})
    item->Enabled = enabled;
}

void TProjFm::AutoProgramClick() {
  if (Ctl.AutoProgram.Checked) {
    if (WaitingForChip(FStep)) {
      ResetSerial(false);
      return;
    }
    // A chip is being programmed: it is finished, not left half-written with
    // the board in programming mode, and the end of its programming returns
    // to idle instead of waiting for its removal.
    Ctl.AutoProgram.Checked = false;
    Ctl.AutoLabel.Caption.clear();
    EndAutoProgramDisplay();
    Ctl.Options1.Enabled = false;
    return;
  }
  if (!CheckButtonsAllow(false)) return;
  if (Image.FRomData.empty() && Image.FEepromData.empty()) {
    View.MessageDlg("Nothing to program", mtInformation, mbOK);
    return;
  }
  if (Ctl.ICSPMode1.Checked)
    View.MessageDlg("Auto Program Mode may not work correctly when ICSP is enabled.", mtInformation, mbOK);
  Ctl.AutoProgram.Checked = true;
  Ctl.AutoLabel.Caption = "Auto";
  FAutoChipsDone = 0;
  Ctl.ICSPMode1.Enabled = false;
  FlyForm.ProgButt.Visible = FlyForm.VerfButt.Visible = false;
  FlyForm.StatusLabel.Caption.clear();
  FlyForm.StatusLabel.Visible = true;
  DisableUserButtons();
  Send(std::string(pcWaitInsert));
  FStep = 600;
  Timer1.SetEnabled(true);
}

void TProjFm::EndAutoProgramDisplay() {
  FlyForm.ProgButt.Visible = FlyForm.VerfButt.Visible = true;
  FlyForm.StatusLabel.Caption.clear();
  FlyForm.StatusLabel.Visible = false;
}

void TProjFm::SetAutoStatus(const std::string& text) {
  Ctl.StatusLabel.Caption = text;
  FlyForm.StatusLabel.Caption = text;
}

void TProjFm::AutoProgramStep() {
  switch (FStep) {
    case 600:
      // "PA" may come in pieces, and with the "Y" of a chip already there.
      if (!RxTakePrefix("PA")) break;
      // A chip may take the user any time: no watchdog while the board waits.
      Timer1.SetEnabled(false);
      SetAutoStatus("Waiting for chip insertion...");
      FStep = 601;
      if (FRxBuffer.empty()) break;
      [[fallthrough]];
    case 601:
      if (!RxExpect("Y")) break;
      Timer1.SetEnabled(false);
      // Let the chip settle in the socket before it is powered.
      Platform.Delay(200);
      ProgButtClick();
      break;
    case 502:
      if (!RxTakePrefix("PA")) break;
      Timer1.SetEnabled(false);
      // A bench counts the good chips it has made.
      if (FProgramComplete) Ctl.AutoLabel.Caption = "Auto " + std::to_string(++FAutoChipsDone);
      SetAutoStatus("Waiting for chip removal...");
      FStep = 503;
      if (FRxBuffer.empty()) break;
      [[fallthrough]];
    case 503:
      if (!RxExpect("Y")) break;
      Timer1.SetEnabled(false);
      Platform.Delay(200);
      Send(std::string(pcWaitInsert));
      Timer1.SetEnabled(true);
      FStep = 600;
      break;
  }
}

void TProjFm::Serial1Error() {
  // Only the waits for a chip to go in or out run without a watchdog.
  if (Serial1.DeviceFault().empty() || Timer1.Enabled() || (FStep != 601 && FStep != 503)) return;
  FTimerTicks = 0;
  Timer1.SetEnabled(true);
}
