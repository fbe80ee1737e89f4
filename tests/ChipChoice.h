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

// A chip in the socket with recognisable contents.
inline void FillChip(TSimBoard& b, const TChipRecord& chip, int chipIdWord) {
  b.Chip.Rom.resize(chip.FRomSize);
  for (int a = 0; a < chip.FRomSize; ++a) b.Chip.Rom[a] = static_cast<uint16_t>((a * 37 + 5) & chip.FRomBlank);
  b.Chip.Eeprom.resize(chip.FEepromSize);
  for (int a = 0; a < chip.FEepromSize; ++a) b.Chip.Eeprom[a] = static_cast<uint8_t>(255 - a);
  b.Chip.Id = {0x1, 0x2, 0xA, 0xB, 0x3, 0x4, 0xE, 0xF};
  b.Chip.Config = {0x3F31, 0x1F02, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707};
  b.Chip.ChipId = static_cast<uint16_t>(chipIdWord);
}
