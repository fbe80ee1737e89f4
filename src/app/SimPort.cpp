// A "sim" port: the line device of each open talks to the one simulated board.
#include <cstdlib>

#include "app/TProjFm.h"
#include "protocol/WireProtocol.h"
#include "sim/SimLine.h"
#include "sim/SimulatedBoard.h"

namespace {

// QUENZIL_SIM_FAULT makes a board made for a port misbehave, so a whole run
// of the program can be tried against a failure: "reply:HH" garbles the
// board's reply to the programming command of hex code HH, "stuck:HHHH" holds
// that ROM address at 0.
void InjectFault(TSimBoard& board, const std::string& fault) {
  const size_t colon = fault.find(':');
  if (colon == std::string::npos) return;
  const std::string kind = fault.substr(0, colon);
  const long value = std::strtol(fault.c_str() + colon + 1, nullptr, 16);
  if (kind == "reply")
    board.Faults.Replies[std::string(1, static_cast<char>(value))] = std::string(1, '!');
  else if (kind == "stuck")
    board.Faults.StuckAddress = static_cast<int>(value);
}

constexpr int kSimulatedRevision = 2;

}  // namespace

std::unique_ptr<TLineDevice> TProjFm::ConnectSimulatedBoard(int boardType) {
  if (!FSimulatedBoard) {
    FSimulatedBoard = std::make_shared<TSimulatedBoard>(boardType < 0 ? 1 : boardType);
    if (Platform.GetEnv("QUENZIL_SIM_SPEED").value_or("") == "line") FSimulatedBoard->SetLineSpeed(true);
    const std::string fault = Platform.GetEnv("QUENZIL_SIM_FAULT").value_or("");
    if (!fault.empty()) FSimulatedBoard->With([&](TSimBoard& b) { InjectFault(b, fault); });
    FSimFollowsSelection = true;
    // Someone to swap chips for automatic programming: QUENZIL_SIM_SWAP=milliseconds.
    const std::string swap = Platform.GetEnv("QUENZIL_SIM_SWAP").value_or("");
    if (!swap.empty() && swap.find_first_not_of("0123456789") == std::string::npos && swap.size() <= 6)
      FSimulatedBoard->SetOperator(std::chrono::milliseconds(std::stoi(swap)));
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
  if (Chip.FCalWord && !chip.Rom.empty()) chip.Rom.back() = Chip.FRomBlank == kBlank12 ? 0x0C48 : 0x3448;
  FSimulatedBoard->With([&](TSimBoard& b) { b.Chip = chip; });
}
