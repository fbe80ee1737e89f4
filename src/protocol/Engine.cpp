// The receive step machine: every operation advances only when the board's
// bytes arrive. Shared steps live here: the handshake that opens every
// operation, the common end, the data-error path and cancellation.
#include <algorithm>

#include "base/BoardModels.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

// The serial component hands notifications over one at a time and waits for
// each, so this never runs inside itself; bytes that arrive while a step's
// dialog is open come with the next notification.
void TProtocolEngine::Serial1RxData() {
  FTicksBeforeRx = FTimerTicks;
  FTimerTicks = 0;
  uint8_t byte = 0;
  // A line that never stops (a flooding board, noise, a wrong speed) must
  // neither hold the main thread nor grow the buffer: what is over the bound
  // comes with the next notification.
  while (FRxBuffer.size() < kRxBufferLimit && Serial1.ReadByte(byte) == 1) FRxBuffer.push_back(static_cast<char>(byte));
  if (FRxBuffer.empty()) return;
  if (PerformStep() && FRxError) HandleDataError();
}

bool TProtocolEngine::PerformStep() {
  if (FStep == 0) {
    GreetingStep();
  } else if (FStep >= 10 && FStep <= 15) {
    HandshakeStep();
  } else if ((FStep >= 50 && FStep <= 53) || FStep == 60) {
    ReadStep();
  } else if ((FStep >= 100 && FStep <= 103) || FStep == 110) {
    VerifyStep();
  } else if (FStep >= 200 && FStep <= 204) {
    BlankStep();
  } else if (FStep >= 250 && FStep <= 255) {
    EraseStep();
  } else if (FStep == 205 || FStep == 206 || (FStep >= 400 && FStep <= 454)) {
    ProgramStep();
  } else if (FStep == 500 || FStep == 501) {
    CommonEndStep();
  } else if (FStep == 550 || FStep == 551 || FStep == 560 || FStep == 561) {
    DebugVectorStep();
  } else if (FStep == 502 || FStep == 503 || FStep == 600 || FStep == 601) {
    AutoProgramStep();
  } else if (FStep == 750) {
    ProtocolNumberStep();
  } else if (FStep == 760) {
    ProbeAnswerStep();
  }
  // Any other step has no action: the bytes stay for a later step.
  return !Host.WindowClosed();
}

bool TProtocolEngine::RxExpect(const std::string& reply) {
  if (FRxBuffer == reply) {
    FRxBuffer.clear();
    return true;
  }
  FRxError = true;
  return false;
}

bool TProtocolEngine::RxTakePrefix(const std::string& prefix) {
  const size_t n = std::min(FRxBuffer.size(), prefix.size());
  if (FRxBuffer.compare(0, n, prefix, 0, n) != 0) {
    FRxError = true;
    return false;
  }
  if (FRxBuffer.size() < prefix.size()) return false;
  FRxBuffer.erase(0, prefix.size());
  return true;
}

void TProtocolEngine::Send(const std::string& bytes) {
  if (bytes.size() == 1)
    Serial1.WriteByte(static_cast<uint8_t>(bytes[0]));
  else
    Serial1.WriteString(bytes);
}

void TProtocolEngine::HandleDataError() {
  if (FQuitWhenDone && Host.CloseAfterCommandLineRun()) return;
  ResetSerial(false);
  Host.ShowStatus("Error...");
  SetOutcome(TOutcomeKind::DataError);
  Host.MessageDlg("Received data error.\r\rAbout to apply reset...", mtError, mbOK);
  Host.Repaint();
  ResetProgrammer();
}

bool TProtocolEngine::CancellationPoint() {
  if (!FCancelled) return false;
  SetOutcome(TOutcomeKind::Cancelled);
  ResetSerial(true);
  ResetProgrammer();
  if (FQuitWhenDone) Host.CloseAfterCommandLineRun();
  return true;
}

void TProtocolEngine::SetOutcome(TOutcomeKind kind, const std::string& area, int address, int expected, int found) {
  // The first failure is what the operation found; what follows it (the data
  // error of a stream still arriving, the reset) comes of it.
  if (Outcome.Kind != TOutcomeKind::None && Outcome.Kind != TOutcomeKind::Completed) return;
  Outcome = TOutcome{kind, area, address, expected, found, std::string()};
  if (kind == TOutcomeKind::Cancelled) Outcome.PartlyWritten = WritingChip();
}

bool TProtocolEngine::WritingChip() const {
  // Past the handshake and the blank check of a program run (not a blank
  // check alone), and before its end: the erase, the writes, the check pass.
  const bool programRun = FOperation == 200 && FNextStep >= 400;
  const bool blankCheck = FStep >= 200 && FStep <= 204;
  return programRun && FStep >= 100 && FStep < 500 && !blankCheck;
}

void TProtocolEngine::InitialiseProgrammerVariables(int entry) {
  Outcome = TOutcome();
  FResetPending = false;
  Host.OperationStarting();
  // What idle left behind (half a greeting) is no reply to this operation.
  FRxBuffer.clear();
  Send(InitialiseCommand(Chip, Host.IcspMode()));
  FTransferCount = 0;
  FStep = 10;
  FCancelled = FChipSkipped = false;
  FOperation = entry;
  Host.SetWatchdog(true);
  Host.ShowStatus(Chip.FChipId == 0xFFFF ? "Initializing..." : "Checking for " + Host.ChipName() + "...");
}

void TProtocolEngine::HandshakeStep() {
  switch (FStep) {
    case 10:
      // "PI" may arrive in two parts: wait for both bytes.
      if (RxHolds(2) && RxExpect("PI")) {
        Send(pcBoardType);
        FStep = 11;
      }
      break;
    case 11: {
      if (!RxHolds(1)) break;
      const uint8_t type = static_cast<uint8_t>(FRxBuffer[0]);
      if (type == 'X') {
        // Firmware without the board type command: acknowledge and go on.
        FRxBuffer.clear();
        Send(pcOldFirmwareAck);
        FStep = 12;
      } else if (type == FBoardType) {
        FRxBuffer.clear();
        Send(pcVoltagesOn);
        FStep = 13;
      } else if (type < kBoardModelCount) {
        FRxBuffer.clear();
        Send(pcQuit);
        Host.ShowStatus("Error...");
        Host.SetWatchdog(false);
        SetOutcome(TOutcomeKind::WrongBoard);
        Host.MessageDlg("You are trying to connect to [ " + BoardName(FBoardType) + " ]\r\rPlease select [ " +
                            BoardName(type) + " ] to match your programmer board.",
                        mtError, mbOK);
        Host.SetWatchdog(true);
        FStep = 501;
      } else {
        FRxError = true;
      }
      break;
    }
    case 12:
      if (RxHolds(1) && RxExpect("P")) {
        Send(pcVoltagesOn);
        FStep = 13;
      }
      break;
    case 13:
      if (RxExpect("V")) {
        Send(pcReadConfig);
        FStep = 14;
      }
      break;
    case 14:
      if (!RxHolds(kConfigReplySize) || FRxBuffer[0] == '\0') break;  // 0x00 first: neither taken nor wrong
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      Send(OffOrEcho(Chip.FRomBlank));
      FConfigBlock = FRxBuffer.substr(1);
      FRxBuffer.clear();
      FStep = 15;
      break;
    case 15:
      if (RxExpect("v")) ChipIdCheck();
      break;
  }
}

void TProtocolEngine::ChipIdCheck() {
  if (Chip.FChipId != 0xFFFF && Chip.FChipId != DeviceId(ChipIdWord(FConfigBlock))) {
    Host.SetWatchdog(false);
    Host.ShowStatus("Confirming...");
    if (Host.Ask(TQuestion::WrongChipId,
                 "The programmer does not recognise the [" + Host.ChipName() + "] processor\r\rContinue anyway?",
                 mtConfirmation, mbYesNo) != mrYes) {
      SetOutcome(TOutcomeKind::Refused);
      Send(pcQuit);
      FStep = 501;
      Host.SetWatchdog(true);
      return;
    }
  }
  if (FOperation == -1) {
    ContinueChipInformation();
    return;
  }
  Host.SetWatchdog(true);
  FStep = FOperation;
  Send(OnOrEcho(Chip.FRomBlank));
}

void TProtocolEngine::CommonEndStep() {
  if (FStep == 500) {
    // The rest of a read cut short comes first: it is no reply.
    const size_t owed = std::min(FReadBytesOwed, FRxBuffer.size());
    FRxBuffer.erase(0, owed);
    FReadBytesOwed -= owed;
    if (FRxBuffer.empty()) return;
    // Any reply ends the operation's own steps.
    FRxBuffer.clear();
    Send(pcQuit);
    FStep = 501;
    return;
  }
  if (!RxHolds(1) || !RxExpect("Q")) return;
  if (FQuitWhenDone) {
    if (!Host.CloseAfterCommandLineRun()) ResetSerial(true);
  } else if (Host.AutoProgramming()) {
    Send(std::string(pcWaitRemove));
    FStep = 502;
  } else {
    ResetSerial(true);
  }
}
