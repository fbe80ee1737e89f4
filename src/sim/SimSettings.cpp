#include "sim/SimSettings.h"

#include <cstdlib>

#include "sim/SimulatedBoard.h"

namespace {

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

}  // namespace

void ApplySimSettings(TSimulatedBoard& board, TPlatform& platform) {
  const std::string speed = platform.GetEnv("QUENZIL_SIM_SPEED").value_or("");
  if (speed == "line" || speed == "board") board.SetLineSpeed(true);
  if (speed == "board") board.SetWriteTimes(TSimulatedBoard::TypicalWriteTimes());
  const std::string fault = platform.GetEnv("QUENZIL_SIM_FAULT").value_or("");
  if (!fault.empty()) board.With([&](TSimBoard& b) { InjectFault(b, fault); });
  const std::string swap = platform.GetEnv("QUENZIL_SIM_SWAP").value_or("");
  if (!swap.empty() && swap.find_first_not_of("0123456789") == std::string::npos && swap.size() <= 6)
    board.SetOperator(std::chrono::milliseconds(std::stoi(swap)));
}
