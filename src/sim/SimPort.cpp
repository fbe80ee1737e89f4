// A "sim" port: the line device of each open talks to the one simulated board.
#include "app/TProjFm.h"
#include "sim/SimLine.h"
#include "sim/SimulatedBoard.h"

std::unique_ptr<TLineDevice> TProjFm::ConnectSimulatedBoard(int boardType) {
  if (!FSimulatedBoard) {
    FSimulatedBoard = std::make_shared<TSimulatedBoard>(boardType < 0 ? 1 : boardType);
    if (Platform.GetEnv("QUENZIL_SIM_SPEED").value_or("") == "line") FSimulatedBoard->SetLineSpeed(true);
    // Someone to swap chips for automatic programming: QUENZIL_SIM_SWAP=milliseconds.
    const std::string swap = Platform.GetEnv("QUENZIL_SIM_SWAP").value_or("");
    if (!swap.empty() && swap.find_first_not_of("0123456789") == std::string::npos && swap.size() <= 6)
      FSimulatedBoard->SetOperator(std::chrono::milliseconds(std::stoi(swap)));
  }
  return std::make_unique<TSimLine>(FSimulatedBoard);
}
