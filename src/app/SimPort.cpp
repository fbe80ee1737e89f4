// A "sim" port: the line device of each open talks to the one simulated board.
#include "app/TProjFm.h"
#include "protocol/WireProtocol.h"
#include "sim/SimLine.h"
#include "sim/SimSettings.h"
#include "sim/SimulatedBoard.h"

namespace {

constexpr int kSimulatedRevision = 2;

}  // namespace

std::unique_ptr<TLineDevice> TProjFm::ConnectSimulatedBoard(int boardType) {
  if (!FSimulatedBoard) {
    FSimulatedBoard = std::make_shared<TSimulatedBoard>(boardType < 0 ? 1 : boardType);
    ApplySimSettings(*FSimulatedBoard, Platform);
    FSimFollowsSelection = true;
  }
  return std::make_unique<TSimLine>(FSimulatedBoard);
}

void TProjFm::PutSelectedChipInSimulatedSocket() {
  const std::string name = Ctl.ChipSelect.Text();
  if (!FSimulatedBoard || !FSimFollowsSelection || name == FSimSocketChip) return;
  FSimSocketChip = name;
  // A new chip from the factory: erased, with its own ID and, where it has
  // one, its calibration word.
  TSimChip chip;
  // Its ID word carries a silicon revision, as real chips' do.
  chip.ChipId = static_cast<uint16_t>(Chip.FChipId == 0xFFFF ? 0x3FFF : Chip.FChipId | kSimulatedRevision);
  chip.Flash = Chip.FFlashChip;
  chip.Rom.assign(Chip.FRomSize, static_cast<uint16_t>(Chip.FRomBlank));
  chip.Eeprom.assign(Chip.FEepromSize, 0xFF);
  for (int i = 0; i < 7; ++i) chip.Config[i] = static_cast<uint16_t>(Chip.FFuseBlank[i + 1]);
  chip.ErasedConfig = chip.Config;
  if (Chip.FCalWord && !chip.Rom.empty()) chip.Rom.back() = Chip.Family() == TCoreFamily::Bit12 ? 0x0C48 : 0x3448;
  FSimulatedBoard->With([&](TSimBoard& b) { b.Chip = chip; });
}
