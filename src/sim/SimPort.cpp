// A "sim" port: the line device of each open talks to the one simulated board.
#include "app/TProjFm.h"
#include "sim/SimLine.h"
#include "sim/SimulatedBoard.h"

std::unique_ptr<TLineDevice> TProjFm::ConnectSimulatedBoard(int boardType) {
  if (!FSimulatedBoard) {
    FSimulatedBoard = std::make_shared<TSimulatedBoard>(boardType < 0 ? 1 : boardType);
    if (Platform.GetEnv("QUENZIL_SIM_SPEED").value_or("") == "line") FSimulatedBoard->SetLineSpeed(true);
  }
  return std::make_unique<TSimLine>(FSimulatedBoard);
}
