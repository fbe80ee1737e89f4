// Keeping the link with the board: its reset, the return to idle, the
// greeting after a reset, the watchdog and its probe, the protocol query.
#include "base/BoardModels.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

void TProtocolEngine::SetProgrammerReset(bool level) {
  if (Serial1.Active()) Serial1.SetModemLine(1, level);
}

void TProtocolEngine::ResetProgrammer() {
  // A reset is how the user starts again after unplugging the board.
  Serial1.ReopenLostDevice();
  ResetSerial(false);
  Host.LockControls();
  FResetPending = true;
  // Until it greets again, no board is known to be there.
  FOutcome.BoardType = -1;
  // What the board sent before the pulse (the rest of a cut-off reply) must
  // not reach step 0 ahead of the greeting. Not later: a board wired for the
  // other polarity greets during the pulse, and that greeting matches it.
  if (Serial1.Active()) Serial1.DiscardReceived();
  SetProgrammerReset(!FResetPolarity);
  Host.ShowStatus("Resetting Quenzil ...");
  Host.Repaint();
  // The board needs a long pulse to restart its firmware; nothing runs meanwhile.
  Host.Delay(1000);
  SetProgrammerReset(FResetPolarity);
  // The greeting is handled by step 0; silence is a failed reset.
  Host.SetWatchdog(true);
}

void TProtocolEngine::ResetSerial(bool showReady) {
  Host.SetWatchdog(false);
  FResetPending = true;
  Host.SetProgress(0);
  FStep = TStep::Idle;
  FRxBuffer.clear();
  FCancelled = FRxError = FRetryPending = FChipInfoRequest = FFusesPending = FConfigAfterVerify = FVerifyRestart =
      false;
  FBlankResult = 0;
  FTimerTicks = 0;
  FReadBytesOwed = 0;
  Host.ControlsToIdle(showReady);
  Serial1.AbortRead();
}

void TProtocolEngine::GreetingStep() {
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
    Host.ShowStatus("System matching...");
    Host.MessageDlg("Program mode = " + BoardName(FBoardType) + ", connected board = " + BoardName(type) +
                        ".\r\rWill attempt to match the board",
                    mtInformation, mbOK);
    Host.Repaint();
    // Selecting the model resets the board, which then greets again.
    Host.MatchBoardModel(type);
  } else {
    Host.ShowStatus(BoardName(type) + " board connected");
    Host.Repaint();
    ResetSerial(false);
    // The board is there. The kind stays: a failure that led to this reset
    // is what the operation found, and no operation has completed.
    FOutcome.BoardType = type;
    Host.BoardGreeted(FOutcome);
  }
}

void TProtocolEngine::Watchdog() {
  if (++FTimerTicks != 14) return;
  if (FResetPending) {
    ResetSerial(false);
    Host.ShowStatus("Reset error...");
    SetOutcome(TOutcomeKind::NoBoard);
    const std::string port = Serial1.Active() ? "COM " + std::to_string(Serial1.Port()) : "None";
    const TBoardModel& model = BoardModel(FBoardType);
    Host.MessageDlg("Reset failed. Please check...\r\rCommunications port, currently [ " + port + " ]\r" +
                        (model.HasSerialUsbSwitch ? "Serial / USB switch\r" : "") +
                        "Board connections and power\rMode =  [ " + model.Name +
                        " ], make sure this setting matches programmer board",
                    mtError, mbOK, Serial1.DeviceFault());
    // Nothing is ready: the status keeps what failed and the likeliest cure.
    Host.ShowStatus(kResetFailedStatus);
    FResetPending = false;
    // No board: a command-line run has nothing left to wait for.
    Host.OperationAborted();
  } else if (FRetryPending) {
    ResetSerial(false);
    Host.ShowStatus("Error...");
    SetOutcome(TOutcomeKind::NoBoard);
    // An unplugged device is the likely reason: say so under the text.
    Host.MessageDlg("The board is not responding\r\rAbout to apply reset...", mtError, mbOK, Serial1.DeviceFault());
    Host.Repaint();
    ResetProgrammer();
  } else {
    // First expiry: ask the board whether it knows the request at all.
    ResetSerial(false);
    Send(std::string(pcProbe));
    FStep = TStep::ProbeAnswer;
    FRetryPending = true;
    FTimerTicks = 10;
    FResetPending = false;
    Host.SetWatchdog(true);
  }
}

void TProtocolEngine::ProbeAnswerStep() {
  // Anything else: the next expiry resets the board. More can never be the
  // answer, and a board that keeps sending would hold off that expiry.
  if (!RxHolds(2) || FRxBuffer != "??") return;
  Host.ShowStatus("Function Error...");
  SetOutcome(TOutcomeKind::UnknownRequest);
  ResetSerial(false);
  Host.MessageDlg("Received function not supported by this firmware version.", mtError, mbOK);
  // A command-line run ends here; the next start resets the board.
  if (Host.OperationAborted()) return;
  // The board may still be in programming mode, where it would take the next
  // operation's initialise bytes as programming commands: reset it.
  ResetProgrammer();
}

void TProtocolEngine::StartProtocolQuery() {
  FOutcome = TOutcome();
  Send(std::string(pcProtocol));
  FStep = TStep::ProtocolNumber;
  Host.SetWatchdog(true);
}

void TProtocolEngine::ProtocolNumberStep() {
  if (!RxHolds(5)) return;
  const std::string firmware = FRxBuffer.substr(1);
  SetOutcome(TOutcomeKind::Completed);
  FOutcome.Value = firmware;
  Host.ShowStatus("Protocol Number...");
  Host.SetWatchdog(false);
  Send(pcQuit);
  FStep = TStep::EndQuit;
  Host.MessageDlg("Quenzil : P018   Firmware: " + firmware + "\r\r" +
                      (firmware == kProtocolNumber
                           ? "System is matched."
                           : "System missmatch.\r\rPlease use old Quenzil  to update firmware to match new Quenzil ."),
                  mtInformation, mbOK);
  FRxBuffer.clear();
  Host.SetWatchdog(true);
}
