// Automatic programming: the board waits for a chip, the program programs
// it, the board waits for its removal, and round again until stopped.
#include "app/TProjFm.h"
#include "protocol/WireProtocol.h"

void TProjFm::AutoProgramClick() {
  if (Ctl.AutoProgram.Checked) {
    ResetSerial(false);
    return;
  }
  if (!CheckButtonsAllow(false)) return;
  if (FRomData.empty() && FEepromData.empty()) {
    View.MessageDlg("Nothing to program", mtInformation, mbOK);
    return;
  }
  if (Ctl.ICSPMode1.Checked)
    View.MessageDlg("Auto Program Mode may not work correctly when ICSP is enabled.", mtInformation, mbOK);
  Ctl.AutoProgram.Checked = true;
  Ctl.AutoLabel.Caption = "Auto";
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
