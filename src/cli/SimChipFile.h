// The chip in the simulated board's socket, kept in a text file between runs
// (QUENZIL_SIM_CHIP=FILE), so one run can program what the next one reads.
// Each "%n" in the name stands for the port number, so the boards of a run on
// several ports keep a chip each (chip-%n.txt: chip-1.txt, chip-2.txt).
#pragma once

#include <string>

#include "sim/SimBoard.h"

// The file of the board on this port.
std::string SimChipPath(const std::string& pattern, int port);

// Reads the chip; false when the file is missing or not a chip file.
bool LoadSimChip(const std::string& path, TSimChip& chip);
bool SaveSimChip(const std::string& path, const TSimChip& chip);
