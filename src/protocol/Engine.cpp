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
  if (FStep == TStep::Idle) {
    GreetingStep();
  } else if (FStep >= TStep::HandshakeInitialise && FStep <= TStep::HandshakeChipId) {
    HandshakeStep();
  } else if ((FStep >= TStep::ReadRom && FStep <= TStep::ReadEepromData) || FStep == TStep::ReadConfig) {
    ReadStep();
  } else if ((FStep >= TStep::VerifyRom && FStep <= TStep::VerifyEepromData) || FStep == TStep::VerifyResult) {
    VerifyStep();
  } else if (FStep >= TStep::BlankRom && FStep <= TStep::BlankResult) {
    BlankStep();
  } else if (FStep >= TStep::Erase && FStep <= TStep::EraseEepromProgress) {
    EraseStep();
  } else if (FStep == TStep::EraseBeforeProgram || FStep == TStep::ErasedBeforeProgram ||
             (FStep >= TStep::ProgramRom && FStep <= TStep::Fuses16Read)) {
    ProgramStep();
  } else if (FStep == TStep::EndReply || FStep == TStep::EndQuit) {
    CommonEndStep();
  } else if (FStep == TStep::WriteDebugVector || FStep == TStep::DebugVectorWritten ||
             FStep == TStep::ReadDebugVector || FStep == TStep::DebugVectorRead) {
    DebugVectorStep();
  } else if (FStep == TStep::WaitRemoveAck || FStep == TStep::WaitRemoval || FStep == TStep::WaitInsertAck ||
             FStep == TStep::WaitInsertion) {
    AutoProgramStep();
  } else if (FStep == TStep::ProtocolNumber) {
    ProtocolNumberStep();
  } else if (FStep == TStep::ProbeAnswer) {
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
  if (Host.OperationAborted()) return;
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
  Host.OperationAborted();
  return true;
}

void TProtocolEngine::SetOutcome(TOutcomeKind kind, const std::string& area, int address, int expected, int found) {
  // The first failure is what the operation found; what follows it (the data
  // error of a stream still arriving, the reset) comes of it.
  if (FOutcome.Kind != TOutcomeKind::None && FOutcome.Kind != TOutcomeKind::Completed) return;
  FOutcome = TOutcome{kind, area, address, expected, found, std::string()};
  if (kind == TOutcomeKind::Cancelled) FOutcome.PartlyWritten = WritingChip();
}

bool TProtocolEngine::WritingChip() const {
  // Past the handshake and the blank check of a program run (not a blank
  // check alone), and before its end: the erase, the writes, the check pass.
  const bool programRun = FOperation == TStep::BlankRom && FNextStep >= TStep::ProgramRom;
  const bool blankCheck = FStep >= TStep::BlankRom && FStep <= TStep::BlankResult;
  return programRun && ((FStep >= TStep::VerifyRom && FStep < TStep::EndReply && !blankCheck) || FVerifyRestart);
}

void TProtocolEngine::InitialiseProgrammerVariables(const TOperationOptions& options, TStep entry) {
  FOptions = options;
  FOutcome = TOutcome();
  FResetPending = false;
  Host.OperationStarting();
  // What idle left behind (half a greeting) is no reply to this operation.
  FRxBuffer.clear();
  Send(InitialiseCommand(Chip, FOptions.Icsp));
  FVerifyRomSize = Chip.FRomSize;
  FTransferCount = 0;
  FStep = TStep::HandshakeInitialise;
  FCancelled = FChipSkipped = false;
  FOperation = entry;
  Host.SetWatchdog(true);
  Host.ShowStatus(Chip.FChipId == 0xFFFF ? "Initializing..." : "Checking for " + FOptions.ChipName + "...");
}

void TProtocolEngine::HandshakeStep() {
  switch (FStep) {
    case TStep::HandshakeInitialise:
      // "PI" may arrive in two parts: wait for both bytes.
      if (RxHolds(2) && RxExpect("PI")) {
        Send(pcBoardType);
        FStep = TStep::HandshakeBoardType;
      }
      break;
    case TStep::HandshakeBoardType: {
      if (!RxHolds(1)) break;
      const uint8_t type = static_cast<uint8_t>(FRxBuffer[0]);
      if (type == 'X') {
        // Firmware without the board type command: acknowledge and go on.
        FRxBuffer.clear();
        Send(pcOldFirmwareAck);
        FStep = TStep::HandshakeOldFirmware;
      } else if (type == FBoardType) {
        FOutcome.BoardType = type;
        FRxBuffer.clear();
        Send(pcVoltagesOn);
        FStep = TStep::HandshakeVoltagesOn;
      } else if (type < kBoardModelCount) {
        FRxBuffer.clear();
        Send(pcQuit);
        Host.ShowStatus("Error...");
        Host.SetWatchdog(false);
        SetOutcome(TOutcomeKind::WrongBoard);
        FOutcome.BoardType = type;
        Host.MessageDlg("You are trying to connect to [ " + BoardName(FBoardType) + " ]\r\rPlease select [ " +
                            BoardName(type) + " ] to match your programmer board.",
                        mtError, mbOK);
        Host.SetWatchdog(true);
        FStep = TStep::EndQuit;
      } else {
        FRxError = true;
      }
      break;
    }
    case TStep::HandshakeOldFirmware:
      if (RxHolds(1) && RxExpect("P")) {
        Send(pcVoltagesOn);
        FStep = TStep::HandshakeVoltagesOn;
      }
      break;
    case TStep::HandshakeVoltagesOn:
      if (RxExpect("V")) {
        Send(pcReadConfig);
        FStep = TStep::HandshakeConfigBlock;
      }
      break;
    case TStep::HandshakeConfigBlock:
      if (!RxHolds(kConfigReplySize) || FRxBuffer[0] == '\0') break;  // 0x00 first: neither taken nor wrong
      if (FRxBuffer[0] != 'C') {
        FRxError = true;
        break;
      }
      Send(OffOrEcho(Chip.FRomBlank));
      FConfigBlock = FRxBuffer.substr(1);
      FRxBuffer.clear();
      FStep = TStep::HandshakeChipId;
      break;
    case TStep::HandshakeChipId:
      if (!RxExpect("v")) break;
      if (FVerifyRestart) {
        // The chip was checked when the run began: straight on to the pass.
        FVerifyRestart = false;
        FStep = TStep::VerifyRom;
        Send(OnOrEcho(Chip.FRomBlank));
      } else {
        ChipIdCheck();
      }
      break;
    default:
      break;
  }
}

void TProtocolEngine::ChipIdCheck() {
  if (Chip.FChipId != 0xFFFF && Chip.FChipId != DeviceId(ChipIdWord(FConfigBlock))) {
    Host.SetWatchdog(false);
    Host.ShowStatus("Confirming...");
    if (Host.Ask(TQuestion::WrongChipId,
                 "The programmer does not recognise the [" + FOptions.ChipName + "] processor\r\rContinue anyway?",
                 mtConfirmation, mbYesNo) != mrYes) {
      SetOutcome(TOutcomeKind::Refused);
      Send(pcQuit);
      FStep = TStep::EndQuit;
      Host.SetWatchdog(true);
      return;
    }
  }
  if (FOperation == TStep::ChipInformation) {
    ContinueChipInformation();
    return;
  }
  Host.SetWatchdog(true);
  FStep = FOperation;
  Send(OnOrEcho(Chip.FRomBlank));
}

void TProtocolEngine::CommonEndStep() {
  if (FStep == TStep::EndReply) {
    // The rest of a read cut short comes first: it is no reply.
    const size_t owed = std::min(FReadBytesOwed, FRxBuffer.size());
    FRxBuffer.erase(0, owed);
    FReadBytesOwed -= owed;
    if (FRxBuffer.empty()) return;
    // Any reply ends the operation's own steps.
    FRxBuffer.clear();
    Send(pcQuit);
    FStep = TStep::EndQuit;
    return;
  }
  if (!RxHolds(1) || !RxExpect("Q")) return;
  Host.OperationEnded(FOutcome);
}
