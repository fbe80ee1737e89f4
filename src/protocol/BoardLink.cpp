// Keeping the link with the board: its reset, the return to idle, the
// greeting after a reset, the watchdog and its probe, the protocol query.
#include "app/TProjFm.h"
#include "protocol/AutoProgramMenu.h"
#include "protocol/BoardModels.h"
#include "protocol/WireProtocol.h"

void TProjFm::SetProgrammerReset(bool level) {
  if (Serial1.Active()) Serial1.SetModemLine(1, level);
}

void TProjFm::ResetProgrammer() {
  // A reset is how the user starts again after unplugging the board.
  Serial1.ReopenLostDevice();
  ResetSerial(false);
  DisableUserButtons();
  FResetPending = true;
  // What the board sent before the pulse (the rest of a cut-off reply) must
  // not reach step 0 ahead of the greeting. Not later: a board wired for the
  // other polarity greets during the pulse, and that greeting matches it.
  if (Serial1.Active()) Serial1.DiscardReceived();
  SetProgrammerReset(!FResetPolarity);
  Ctl.StatusLabel.Caption = "Resetting Quenzil ...";
  View.Repaint();
  // The board needs a long pulse to restart its firmware; nothing runs meanwhile.
  Platform.Delay(1000);
  SetProgrammerReset(FResetPolarity);
  // The greeting is handled by step 0; silence is a failed reset.
  Timer1.SetEnabled(true);
}

void TProjFm::ResetSerial(bool showReady) {
  Timer1.SetEnabled(false);
  FResetPending = true;
  Ctl.ChipSelect.Enabled = true;
  Ctl.ButtonPanelEnabled = true;
  Ctl.File1.Enabled = Ctl.Programmer1.Enabled = Ctl.Options1.Enabled = Ctl.Help1.Enabled = true;
  SetOptionsBesideAutoProgram(Ctl, true);
  Ctl.ProgButt.Enabled = true;
  Ctl.LoadButt.Enabled = true;
  SetProgress(0);
  FStep = 0;
  FRxBuffer.clear();
  FCancelled = FRxError = FRetryPending = FChipInfoRequest = FFusesPending = FConfigAfterVerify = false;
  FBlankResult = 0;
  FTimerTicks = 0;
  // However automatic programming ends, the fly window gets its buttons back.
  if (Ctl.AutoProgram.Checked) EndAutoProgramDisplay();
  Ctl.AutoProgram.Checked = false;
  Ctl.AutoLabel.Caption.clear();
  Ctl.ICSPMode1.Enabled = true;
  OscCalFm.Panel1Enabled = true;
  if (showReady) Ctl.StatusLabel.Caption = "Ready";
  Serial1.AbortRead();
}

void TProjFm::GreetingStep() {
  if (FRxBuffer.size() < 2) {
    // A "B" alone is the first half of a greeting that a USB adapter split.
    if (FRxBuffer == "B") return;
    FRxBuffer.clear();
    // Noise is no greeting: a line that never stops must not hold off the
    // failed-reset report.
    FTimerTicks = FTicksBeforeRx;
    return;
  }
  if (FRxBuffer[0] != 'B') {
    ResetSerial(false);
    return;
  }
  const int type = static_cast<uint8_t>(FRxBuffer[1]);
  if (type >= kBoardModelCount) {
    ResetSerial(false);
  } else if (type != FBoardType) {
    ResetSerial(false);
    Ctl.StatusLabel.Caption = "System matching...";
    View.MessageDlg("Program mode = " + BoardName(FBoardType) + ", connected board = " + BoardName(type) +
                        ".\r\rWill attempt to match the board",
                    mtInformation, mbOK);
    View.Repaint();
    // Selecting the model resets the board, which then greets again.
    ProgrammerModelClick(type);
  } else {
    Ctl.StatusLabel.Caption = BoardName(type) + " board connected";
    View.Repaint();
    ResetSerial(false);
    if (FQuitWhenDone) {
      Platform.Delay(1000);
      ProgButtClick();
    }
  }
}

void TProjFm::Watchdog() {
  if (++FTimerTicks != 14) return;
  if (FResetPending) {
    ResetSerial(false);
    Ctl.StatusLabel.Caption = "Reset error...";
    const std::string port = Serial1.Active() ? "COM " + std::to_string(Serial1.Port()) : "None";
    const TBoardModel& model = BoardModel(FBoardType);
    View.MessageDlg("Reset failed. Please check...\r\rCommunications port, currently [ " + port + " ]\r" +
                        (model.HasSerialUsbSwitch ? "Serial / USB switch\r" : "") +
                        "Board connections and power\rMode =  [ " + model.Name +
                        " ], make sure this setting matches programmer board",
                    mtError, mbOK, Serial1.DeviceFault());
    Ctl.StatusLabel.Caption = "Ready";
    FResetPending = false;
    // No board: a command-line run has nothing left to wait for.
    if (FQuitWhenDone) CloseAfterCommandLineRun();
  } else if (FRetryPending) {
    ResetSerial(false);
    Ctl.StatusLabel.Caption = "Error...";
    // An unplugged device is the likely reason: say so under the text.
    View.MessageDlg("The board is not responding\r\rAbout to apply reset...", mtError, mbOK, Serial1.DeviceFault());
    View.Repaint();
    ResetProgrammer();
  } else {
    // First expiry: ask the board whether it knows the request at all.
    ResetSerial(false);
    Send(std::string(pcProbe));
    FStep = 760;
    FRetryPending = true;
    FTimerTicks = 10;
    FResetPending = false;
    Timer1.SetEnabled(true);
  }
}

void TProjFm::ProbeAnswerStep() {
  // Anything else: the next expiry resets the board. More can never be the
  // answer, and a board that keeps sending would hold off that expiry.
  if (!RxHolds(2) || FRxBuffer != "??") return;
  Ctl.StatusLabel.Caption = "Function Error...";
  ResetSerial(false);
  View.MessageDlg("Received function not supported by this firmware version.", mtError, mbOK);
  // A command-line run ends here; the next start resets the board.
  if (FQuitWhenDone && CloseAfterCommandLineRun()) return;
  // The board may still be in programming mode, where it would take the next
  // operation's initialise bytes as programming commands: reset it.
  ResetProgrammer();
}

void TProjFm::Version1Click() {
  if (FStep != 0) return;
  Send(std::string(pcProtocol));
  FStep = 750;
  Timer1.SetEnabled(true);
}

void TProjFm::ProtocolNumberStep() {
  if (!RxHolds(5)) return;
  const std::string firmware = FRxBuffer.substr(1);
  Ctl.StatusLabel.Caption = "Protocol Number...";
  Timer1.SetEnabled(false);
  Send(pcQuit);
  FStep = 501;
  View.MessageDlg("Quenzil : P018   Firmware: " + firmware + "\r\r" +
                      (firmware == kProtocolNumber
                           ? "System is matched."
                           : "System missmatch.\r\rPlease use old Quenzil  to update firmware to match new Quenzil ."),
                  mtInformation, mbOK);
  FRxBuffer.clear();
  Timer1.SetEnabled(true);
}
