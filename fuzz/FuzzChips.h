// Chip layouts for the HEX targets: one of every core family, one without
// ROM and the largest of the shipped list.
#pragma once

#include "image/HexReader.h"

inline TChipGeometry FuzzChip(int romSize, int eepromSize, int romBlank, int coreType, int fuseCount, bool idAfterRom) {
  TChipGeometry chip;
  chip.RomSize = romSize;
  chip.EepromSize = eepromSize;
  chip.RomBlank = romBlank;
  chip.CoreType = coreType;
  chip.FuseCount = fuseCount;
  chip.FlashChip = true;
  chip.IdAfterRom = idAfterRom;
  for (int k = 1; k <= fuseCount; ++k) chip.FuseBlank[k] = romBlank;
  return chip;
}

inline const TChipGeometry kFuzzChips[] = {
    FuzzChip(0x200, 0, 0xFFF, 12, 1, false),       // 12-bit, ID after the ROM
    FuzzChip(0x400, 0x40, 0x3FFF, 6, 1, false),    // 14-bit with EEPROM
    FuzzChip(0x1000, 0x100, 0x3FFF, 5, 2, true),   // 14-bit, two words, ID after the ROM
    FuzzChip(0x4000, 0x100, 0xFFFF, 0, 7, false),  // 16-bit
    FuzzChip(0, 0x100, 0x3FFF, 6, 1, false),       // no ROM, EEPROM only
    FuzzChip(0x8000, 0x400, 0xFFFF, 0, 7, false),  // the largest of the list
};
