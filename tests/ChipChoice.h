// The chip record and operation options the controller hands the engine for a
// chip, so an engine test runs with exactly what a selection in the window gives.
#pragma once

#include <string>

#include "SimBoardRig.h"

struct TChipChoice {
  TChipRecord Chip;
  TOperationOptions Options;
  TSimChip Socket;  // a new chip of this kind from the factory, as a "sim" port's socket holds
};

// A chip of the shipped chip list, selected as the user does.
inline TChipChoice ShippedChip(const std::string& name) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  rig.Start();
  rig.Fm->FSimFollowsSelection = true;
  EXPECT_TRUE(rig.SelectChip(name)) << name;
  rig.Fm->PutSelectedChipInSimulatedSocket();
  return {rig.Fm->Chip, rig.Fm->OperationOptions(), rig.Sim->Look([](const TSimBoard& b) { return b.Chip; })};
}

// A chip shape that no chip list holds.
inline TChipChoice ChipOfShape(const TestChip& chip) {
  SimBoardRig rig;
  rig.Start();
  rig.Fm->FSimFollowsSelection = true;
  rig.Select(chip);
  rig.Fm->PutSelectedChipInSimulatedSocket();
  return {rig.Fm->Chip, rig.Fm->OperationOptions(), rig.Sim->Look([](const TSimBoard& b) { return b.Chip; })};
}
