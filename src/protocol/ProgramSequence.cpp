// Programming a chip: the data sizes sent, the decision after the blank check, the erase of a flash chip that is not
// blank, and ROM and EEPROM programming with the EEPROM read-back.
#include "image/HexDigits.h"
#include "protocol/CalibrationWord.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

namespace {

// An image cell as a number; a cell the image does not hold is sent (and so
// expected back) as the erased value.
template <typename Cells>
int CellOr(const Cells& cells, int index, int blank) {
  return index >= 0 && index < static_cast<int>(cells.size()) ? cells[index] : blank;
}

// A cell the image does not hold (a read cut short) counts as blank.
template <typename Cells>
bool IsBlankCell(const Cells& cells, int index, int blank) {
  return index >= static_cast<int>(cells.size()) || cells[index] == blank;
}

}  // namespace

// A short image (a read cut off, kept on purpose) does not reach the
// calibration word: the chip's own is written back there, never the blank.
int TProtocolEngine::RomWordToSend(int address) const {
  if (Chip.FCalWord && address == Chip.FRomSize - 1 && !HasOscalWord(Chip, Image))
    return ChipCalibrationWord(FConfigBlock);
  return CellOr(Image.FRomData, address, Chip.FRomBlank);
}

void TProtocolEngine::ProgrammingDecision(const std::string& blankText) {
  const auto quit = [this] {
    SetOutcome(TOutcomeKind::Refused);
    Send(pcQuit);
    FStep = TStep::EndQuit;
  };
  if (Chip.FCalWord && !Host.CalibrationCheck()) return quit();
  if (FBlankResult != 0 && !FOptions.IgnoreBlankCheck) {
    // Chip after chip, the user may also end the run here, not only skip the chip.
    const bool autoProgramming = FOptions.AutoProgramming;
    const TModalResult answer =
        Host.Ask(TQuestion::NotBlank,
                 blankText + "\r\r" +
                     (Chip.FFlashChip ? "Continue to erase and program this chip?" : "Continue to program this chip?"),
                 mtConfirmation, autoProgramming ? mbYesNoCancel : mbYesNo);
    if (answer != mrYes) {
      // Nothing was written: a chip left as it came has not failed.
      FChipSkipped = autoProgramming;
      if (!autoProgramming || answer != mrCancel) return quit();
      // As the Cancel button ends automatic programming.
      SetOutcome(TOutcomeKind::Cancelled);
      return ResetProgrammer();
    }
  }
  // A flash chip that holds anything is erased first.
  FStep = FBlankResult != 0 && Chip.FFlashChip ? TStep::EraseBeforeProgram : FNextStep;
  Send(OnOrEcho(Chip.FRomBlank));
}

void TProtocolEngine::ProgramStep() {
  switch (FStep) {
    case TStep::EraseBeforeProgram:
      if (RxExpect("V")) {
        Host.ShowStatus("Erasing...");
        Send(pcErase);
        FStep = TStep::ErasedBeforeProgram;
      }
      break;
    case TStep::ErasedBeforeProgram:
      // A chip without ROM reports progress while its EEPROM is cleared.
      if (FRxBuffer == "C") {
        FRxBuffer.clear();
        FTransferCount += 256;
        Host.SetProgress(FTransferCount);
      } else if (RxExpect("Y")) {
        Send(CycleOrEcho(Chip.FRomBlank));
        FStep = FNextStep;
      }
      break;
    case TStep::ProgramRom:
      if (RxHolds(1) && RxExpect("V")) {
        Send(ProgramRomCommand(FRomProgramSize));
        Host.SetProgress(0);
        Host.SetProgressMax(FRomProgramSize);
        Host.ShowStatus("Programming ROM...");
        FTransferCount = 0;
        FStep = TStep::ProgramRomData;
      }
      break;
    case TStep::ProgramRomData:
      if (!CancellationPoint()) RomRequest();
      break;
    case TStep::ProgramEeprom:
      if (RxHolds(1) && RxExpect("V")) {
        Send(ProgramEepromCommand(FEepromProgramSize));
        Host.ShowStatus("Programming EEPROM...");
        Host.SetProgress(0);
        Host.SetProgressMax(FEepromProgramSize);
        FTransferCount = 0;
        FStep = TStep::ProgramEepromData;
      }
      break;
    case TStep::ProgramEepromData:
      if (RxHolds(1) && !CancellationPoint()) EepromRequest();
      break;
    case TStep::EepromReadBack:
      if (RxExpect("V")) {
        Host.ShowStatus("Verifying EEPROM...");
        Send(pcReadEeprom);
        FStep = TStep::EepromCheck;
      }
      break;
    case TStep::EepromCheck:
      if (FRxBuffer.size() >= kReadBlockSize && !CancellationPoint()) EepromReadBack();
      break;
    default:
      ConfigStep();
      break;
  }
}

void TProtocolEngine::RomRequest() {
  // Each reply has its length; a failure report may come in pieces through a
  // USB adapter, and whatever goes past a reply can never be taken.
  const size_t length = FRxBuffer[0] == 'N' ? 5 : 1;
  if (FRxBuffer.size() < length) return;
  if (FRxBuffer.size() > length) {
    FRxError = true;
    return;
  }
  switch (FRxBuffer[0]) {
    case 'Y': {
      // A board that asks for more than was announced would never finish.
      if (FTransferCount >= FRomProgramSize) {
        FRxError = true;
        break;
      }
      std::string block;
      for (int i = 0; i < kProgramRomBlockWords; ++i, ++FTransferCount)
        block += HighFirst(RomWordToSend(FTransferCount));
      Send(block);
      FRxBuffer.clear();
      Host.SetProgress(FTransferCount);
      break;
    }
    case 'N': {
      Host.SetProgress(0);
      Host.SetWatchdog(false);
      Send(pcVoltagesOff);
      Host.ShowStatus("Programming error...");
      const auto byte = [this](int i) { return static_cast<uint8_t>(FRxBuffer[i]); };
      const int address = RomWord(byte(1), byte(2)) - 1;
      const int read = RomWord(byte(3), byte(4));
      FRxBuffer.clear();
      SetOutcome(TOutcomeKind::WriteFailure, "ROM", address, CellOr(Image.FRomData, address, Chip.FRomBlank), read);
      Host.MessageDlg("ROM programming error at address 0x" + Hex4(address) + "\r\rGood  0x" +
                          Hex4(CellOr(Image.FRomData, address, Chip.FRomBlank)) + "\rBad 0x" + Hex4(read),
                      mtError, mbOK);
      Host.SetWatchdog(true);
      FStep = TStep::EndReply;
      break;
    }
    case 'P':
      Host.SetProgress(0);
      FRxBuffer.clear();
      Send(CycleOrEcho(Chip.FRomBlank));
      FStep = Chip.FEepromSize == 0 ? TStep::ProgramConfig : TStep::ProgramEeprom;
      break;
    default:
      FRxError = true;
  }
}

void TProtocolEngine::EepromRequest() {
  if (FRxBuffer == "Y") {
    // A board that asks for more than was announced would never finish.
    if (FTransferCount >= FEepromProgramSize) {
      FRxError = true;
      return;
    }
    std::string pair(2, '\0');
    if (FTransferCount < FEepromProgramSize)
      for (int i = 0; i < 2; ++i) pair[i] = static_cast<char>(CellOr(Image.FEepromData, FTransferCount + i, 0xFF));
    Send(pair);
    FRxBuffer.clear();
    FTransferCount += 2;
    Host.SetProgress(FTransferCount);
    return;
  }
  if (FRxBuffer[0] != 'P') {
    FRxError = true;
    return;
  }
  Host.SetProgress(0);
  FTransferCount = 0;
  FRxBuffer.clear();
  if (Chip.Family() == TCoreFamily::Bit16) {
    Send(OnOrEcho(Chip.FRomBlank));
    FStep = TStep::ProgramConfig;
  } else if (Chip.FCoreType == 10) {
    // This core takes its ID and configuration only after a full verify.
    Send(pcCycleVoltages);
    FConfigAfterVerify = true;
    Host.SetProgressMax(Chip.FRomSize);
    FStep = TStep::VerifyRom;
  } else {
    Send(pcCycleVoltages);
    FStep = TStep::EepromReadBack;
  }
}

void TProtocolEngine::EepromReadBack() {
  const size_t owed = ReadBytesToCome(Chip.FEepromSize, 1, static_cast<size_t>(FTransferCount) + FRxBuffer.size());
  size_t at = 0;
  for (; FRxBuffer.size() - at >= kReadBlockSize; at += kReadBlockSize) {
    for (size_t i = at; i < at + kReadBlockSize && FTransferCount < Chip.FEepromSize; ++i, ++FTransferCount) {
      const int read = static_cast<uint8_t>(FRxBuffer[i]);
      const int expected = CellOr(Image.FEepromData, FTransferCount, 0xFF);
      if (read == expected) continue;
      FReadBytesOwed = owed;
      Send(pcQuit);
      Host.ShowStatus("Verify result...");
      Host.SetWatchdog(false);
      Host.SetProgress(0);
      SetOutcome(TOutcomeKind::Difference, "EEPROM", FTransferCount, expected, read);
      Host.MessageDlg(
          "EEPROM error at 0x" + Hex4(FTransferCount) + "\r\rGood 0x" + Hex2(expected) + "\rBad 0x" + Hex2(read),
          mtError, mbOK);
      Host.SetWatchdog(true);
      FRxBuffer.clear();
      FStep = TStep::EndReply;
      return;
    }
  }
  FRxBuffer.erase(0, at);
  Host.SetProgress(FTransferCount);
  if (FTransferCount < Chip.FEepromSize) return;
  FRxBuffer.clear();
  if (Chip.FRomSize != 0) {
    Send(pcCycleVoltages);
    FStep = TStep::ProgramConfig;
    return;
  }
  // A chip without ROM has nothing more to program.
  Send(pcVoltagesOff);
  Host.SetWatchdog(false);
  Host.ShowStatus("Programming result...");
  Host.Repaint();
  Host.SetProgress(0);
  FProgramComplete = true;
  SetOutcome(TOutcomeKind::Completed);
  Host.ProgrammingComplete(TProgramCheck::Eeprom);
  Host.ShowStatus("Ready");
  Host.SetWatchdog(true);
  FStep = TStep::EndReply;
}

void TProtocolEngine::SetProgrammingDataSize() {
  // A chip without ROM or EEPROM sends none: no count left from an earlier chip.
  FRomProgramSize = FEepromProgramSize = 0;
  if (Chip.FRomSize != 0) {
    FRomProgramSize = Chip.FRomSize;
    // Trailing blank words are not sent, except where the last word holds
    // the oscillator calibration.
    if (!Chip.FCalWord)
      while (FRomProgramSize > 0 && IsBlankCell(Image.FRomData, FRomProgramSize - 1, Chip.FRomBlank)) --FRomProgramSize;
  }
  while (FRomProgramSize % kRomProgramUnit != 0) ++FRomProgramSize;
  if (Chip.FEepromSize != 0) {
    FEepromProgramSize = Chip.FEepromSize;
    while (FEepromProgramSize > 0 && IsBlankCell(Image.FEepromData, FEepromProgramSize - 1, 255)) --FEepromProgramSize;
    if (FEepromProgramSize % 2 != 0) ++FEepromProgramSize;
  }
}
