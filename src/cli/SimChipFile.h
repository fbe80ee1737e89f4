// The chip in the simulated board's socket, kept in a text file between runs
// (QUENZIL_SIM_CHIP=FILE), so one run can program what the next one reads.
#pragma once

#include <string>

#include "sim/SimBoard.h"

// Reads the chip; false when the file is missing or not a chip file.
bool LoadSimChip(const std::string& path, TSimChip& chip);
bool SaveSimChip(const std::string& path, const TSimChip& chip);
