// What the blank check makes of the configuration block and its verdicts.
#pragma once

#include <array>
#include <string>

// FBlankResult bits.
inline constexpr int kRomUsed = 1, kEepromUsed = 2, kIdUsed = 4, kFuseUsed = 8, kRomUsedByCalibration = 16;

// The ID and configuration bits of the result: any ID location not 0xF, any of
// the first fuseCount words not erased (word 1 without the bandgap bits).
int BlankCheckOfBlock(const std::string& block, int fuseCount, const std::array<int, 8>& fuseBlank, bool bandGap);

// The memories the result finds not blank: "ROM", "EEPROM", "ID",
// "configuration", joined by ", "; empty when none is (the calibration word
// alone is the chip's own, not data).
std::string NotBlankAreas(int result);

// "Blank Results: ..." with one line per memory the chip has.
std::string BlankResultText(int result, bool hasRom, bool hasEeprom, bool calWord, bool showId);
