// Reading a chip into the memory image: ROM, then EEPROM, then the ID and
// configuration words from the block the handshake already read.
#include "image/HexDigits.h"
#include "protocol/BlockCells.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"

namespace {

std::string IdText(const std::string& block, int digits) {
  std::string text;
  for (int i = 1; i <= digits; ++i) text += DecToASCII(IdLocation(block, i));
  return text;
}

}  // namespace

void TProtocolEngine::ReadStep() {
  switch (FStep) {
    case TStep::ReadRom:
      if (RxExpect("V")) {
        Host.ShowStatus("Reading ROM...");
        Send(pcReadRom);
        FStep = TStep::ReadRomData;
      }
      break;
    case TStep::ReadRomData: {
      // The board sends whole blocks of 8 words; a partial block waits.
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      TakeWholeBlocks(FRxBuffer, TBlockCell::RomWord, [this](int word) {
        Image.FRomData.push_back(static_cast<uint16_t>(word));
        ++FTransferCount;
        return true;
      });
      Host.SetProgress(FTransferCount);
      if (FTransferCount < Chip.FRomSize) break;
      if (Chip.FEepromSize == 0) {
        Send(pcVoltagesOff);
        FStep = TStep::ReadConfig;
      } else {
        Send(CycleOrEcho(Chip.FRomBlank));
        Host.SetProgress(0);
        Host.SetProgressMax(Chip.FEepromSize);
        FTransferCount = 0;
        FStep = TStep::ReadEeprom;
      }
      FRxBuffer.clear();  // bytes after the last whole block are not ROM
      break;
    }
    case TStep::ReadEeprom:
      if (RxExpect("V")) {
        Host.ShowStatus("Reading EEPROM...");
        Send(pcReadEeprom);
        FStep = TStep::ReadEepromData;
      }
      break;
    case TStep::ReadEepromData: {
      if (FRxBuffer.size() < kReadBlockSize || CancellationPoint()) break;
      TakeWholeBlocks(FRxBuffer, TBlockCell::EepromByte, [this](int byte) {
        Image.FEepromData.push_back(static_cast<uint8_t>(byte));
        ++FTransferCount;
        return true;
      });
      Host.SetProgress(FTransferCount);
      if (FTransferCount < Chip.FEepromSize) break;
      Send(pcVoltagesOff);
      if (Chip.FRomSize == 0) {
        // No ROM: the ID and configuration keep their erased values.
        Image.FDataChanged = true;
        Host.ImageRead(nullptr, false);
        SetOutcome(TOutcomeKind::Completed);
        FStep = TStep::EndReply;
      } else {
        FStep = TStep::ReadConfig;
      }
      FRxBuffer.clear();
      break;
    }
    case TStep::ReadConfig:
      TakeIdAndConfiguration();
      break;
    default:
      break;
  }
}

void TProtocolEngine::TakeIdAndConfiguration() {
  Image.FDataChanged = true;
  std::string id;
  const std::string* idRead = &id;
  switch (Chip.Family()) {
    case TCoreFamily::Bit12:
      // Core type 12 keeps its ID after the ROM too; load and save treat it so.
      if (Chip.FIdAfterRom || Chip.FCoreType == 12)
        id = IdText(FConfigBlock, 4);
      else
        idRead = nullptr;
      Config.FFuse[1] = ConfigBlockWord(FConfigBlock, 1);
      break;
    case TCoreFamily::Bit14:
      id = IdText(FConfigBlock, 4);
      for (int n = 1; n <= 3; ++n) Config.FFuse[n] = ConfigBlockWord(FConfigBlock, n);
      break;
    case TCoreFamily::Bit16:
      id = IdText(FConfigBlock, 8);
      for (int n = 1; n <= 7; ++n) Config.FFuse[n] = ConfigBlockWord(FConfigBlock, n);
      break;
    case TCoreFamily::None:
      idRead = nullptr;
      break;
  }
  Host.SetWatchdog(false);
  Host.ImageRead(idRead, true);
  Host.SetWatchdog(true);
  SetOutcome(TOutcomeKind::Completed);
  FRxBuffer.clear();
  Send(pcQuit);
  FStep = TStep::EndQuit;
}
