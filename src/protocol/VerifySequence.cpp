// Verifying the chip against the memory image: ROM, then EEPROM, then the ID
// and configuration words from the block the handshake read. Programming
// reuses the pass (FConfigAfterVerify, FFusesPending).
#include "image/HexDigits.h"
#include "protocol/BlockCells.h"
#include "protocol/CalibrationWord.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/VerifyChecks.h"
#include "protocol/WireProtocol.h"

namespace {

// An image cell's value; a location the image does not hold reads as erased.
template <typename Cells>
int Expected(const Cells& data, int address, int blank) {
  return address < static_cast<int>(data.size()) ? data[static_cast<size_t>(address)] : blank;
}

}  // namespace

// The first difference of a pass ends the operation with its message; owed
// bytes of the read are still to come before the board's next reply.
void TProtocolEngine::ReportDifference(const std::string& message, const char* area, int address, int expected,
                                       int found, size_t owed) {
  SetOutcome(TOutcomeKind::Difference, area, address, expected, found);
  FReadBytesOwed = owed;
  Send(pcVoltagesOff);
  Host.ShowStatus("Verify result...");
  Host.SetWatchdog(false);
  Host.SetProgress(0);
  Host.MessageDlg(message, mtError, mbOK);
  Host.SetWatchdog(true);
  FRxBuffer.clear();
  FStep = TStep::EndReply;
}

void TProtocolEngine::VerifyStep() {
  switch (FStep) {
    case TStep::VerifyRom:
      if (RxExpect("V")) {
        Host.ShowStatus("Verifying ROM...");
        Send(pcReadRom);
        FStep = TStep::VerifyRomData;
      }
      break;
    case TStep::VerifyRomData: {
      // The board sends whole blocks of 8 words; a partial block waits.
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      // The board sends the ROM size it was told: the chip's, or after a
      // program run only the words written.
      const size_t owed =
          ReadBytesToCome(FVerifyRomSize, 2, static_cast<size_t>(FTransferCount) * 2 + FRxBuffer.size());
      const bool same = TakeWholeBlocks(FRxBuffer, TBlockCell::RomWord, [&](int read) {
        // Words of the last block beyond the chip are not compared.
        if (FTransferCount < FVerifyRomSize) {
          // The calibration word is compared as programming placed it, so a
          // verify from the file agrees with what programming did.
          const int expected = Chip.FCalWord && FTransferCount == Chip.FRomSize - 1
                                   ? ProgrammedCalibrationWord(Chip, Image, Config, FConfigBlock)
                                   : Expected(Image.FRomData, FTransferCount, Chip.FRomBlank);
          if (read != expected) {
            ReportDifference("ROM error at 0x" + Hex4(FTransferCount) + "\r" + "\r" + "Good 0x" + Hex4(expected) +
                                 "\r" + "Bad 0x" + Hex4(read),
                             "ROM", FTransferCount, expected, read, owed);
            return false;
          }
        }
        ++FTransferCount;
        return true;
      });
      if (!same) return;
      Host.SetProgress(FTransferCount);
      if (FTransferCount < FVerifyRomSize) break;
      Host.SetProgress(0);
      if (Chip.FEepromSize == 0 && FConfigAfterVerify) {
        // Without EEPROM the ROM pass is the whole verify before the configuration.
        Send(pcCycleVoltages);
        FStep = TStep::ProgramConfig;
      } else if (Chip.FEepromSize == 0) {
        // The configuration words still to come need the voltages on.
        Send(FFusesPending ? std::string{pcEcho, 'v'} : std::string(1, pcVoltagesOff));
        FStep = TStep::VerifyResult;
      } else {
        Send(CycleOrEcho(Chip.FRomBlank));
        FTransferCount = 0;
        Host.SetProgressMax(Chip.FEepromSize);
        FStep = TStep::VerifyEeprom;
      }
      FRxBuffer.clear();  // bytes after the last whole block are not ROM
      break;
    }
    case TStep::VerifyEeprom:
      if (RxExpect("V")) {
        Host.ShowStatus("Verifying EEPROM...");
        Send(pcReadEeprom);
        FStep = TStep::VerifyEepromData;
      }
      break;
    case TStep::VerifyEepromData: {
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      const size_t owed = ReadBytesToCome(Chip.FEepromSize, 1, static_cast<size_t>(FTransferCount) + FRxBuffer.size());
      const bool same = TakeWholeBlocks(FRxBuffer, TBlockCell::EepromByte, [&](int read) {
        const int expected = Expected(Image.FEepromData, FTransferCount, 0xFF);
        if (FTransferCount < Chip.FEepromSize && read != expected) {
          ReportDifference("EEPROM error at 0x" + Hex4(FTransferCount) + "\r" + "\r" + "Good 0x" + Hex2(expected) +
                               "\r" + "Bad 0x" + Hex2(read),
                           "EEPROM", FTransferCount, expected, read, owed);
          return false;
        }
        ++FTransferCount;
        return true;
      });
      if (!same) return;
      Host.SetProgress(FTransferCount);
      if (FTransferCount < Chip.FEepromSize) break;
      if (FConfigAfterVerify) {
        Send(pcCycleVoltages);
        FStep = TStep::ProgramConfig;
      } else {
        Send(FFusesPending ? std::string{pcEcho, 'v'} : std::string(1, pcVoltagesOff));
        FStep = TStep::VerifyResult;
      }
      FRxBuffer.clear();
      break;
    }
    case TStep::VerifyResult:
      if (!RxExpect("v")) break;
      if (!FFusesPending) {
        Send(pcQuit);
        FStep = TStep::EndQuit;
        Host.ShowStatus("Verify result...");
      }
      Host.SetWatchdog(false);
      Host.SetProgress(0);
      if ((Chip.FIdAfterRom || Chip.Family() == TCoreFamily::Bit14 || Chip.Family() == TCoreFamily::Bit16) &&
          IdCheckFailed())
        break;
      if (FFusesPending) {
        // A 16-bit core's configuration words follow the verified ROM.
        Send(ProgramFusesCommand(Config.FFuse));
        Host.SetWatchdog(true);
        Host.ShowStatus("Programming Fuse...");
        FStep = TStep::Fuses16Written;
        break;
      }
      if (!FuseCheckFailed()) {
        SetOutcome(TOutcomeKind::Completed);
        Host.MessageDlg("Data verified", mtInformation, mbOK);
      }
      Host.SetWatchdog(true);
      break;
    default:
      break;
  }
}

bool TProtocolEngine::IdCheckFailed() {
  const std::string message = IdErrorMessage(FOptions.IdText, FConfigBlock);
  if (message.empty()) return false;
  SetOutcome(TOutcomeKind::Difference, "ID");
  Send(pcVoltagesOff);
  Host.SetWatchdog(false);
  Host.SetProgress(0);
  Host.MessageDlg(message, mtError, mbOK);
  Host.SetWatchdog(true);
  FRxBuffer.clear();
  FStep = TStep::EndReply;
  return true;
}

bool TProtocolEngine::FuseCheckFailed() {
  const TFuseDifference d =
      FuseDifference(Chip.FRomBlank, Chip.FFuseCount, FConfigBlock, ProgrammedFuseWords(Chip, Config, FConfigBlock));
  if (d.Message.empty()) return false;
  SetOutcome(TOutcomeKind::Difference, "configuration", d.Address, d.Expected, d.Found);
  Host.MessageDlg(d.Message, mtError, mbOK);
  return true;
}
