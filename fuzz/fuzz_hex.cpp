// The HEX reader on arbitrary files: the line scan, then, for files it
// accepts, the four extraction passes for a chip of every core family. No
// pass may read or write outside the staged image.
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "image/HexReader.h"

namespace {

THexChip Chip(int romSize, int eepromSize, int romBlank, int coreType, int fuseCount, bool idAfterRom) {
  THexChip chip;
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

const THexChip kChips[] = {
    Chip(0x200, 0, 0xFFF, 12, 1, false),       // 12-bit, ID after the ROM
    Chip(0x400, 0x40, 0x3FFF, 6, 1, false),    // 14-bit with EEPROM
    Chip(0x1000, 0x100, 0x3FFF, 5, 2, true),   // 14-bit, two words, ID after the ROM
    Chip(0x4000, 0x100, 0xFFFF, 0, 7, false),  // 16-bit
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TStringList lines = FuzzLines(data, size);
  std::string reason;
  const int bad = ScanHexLines(lines, reason);
  FUZZ_CHECK(bad >= -1 && bad < static_cast<int>(lines.size()) + 1);
  if (bad >= 0) return 0;
  for (const THexChip& base : kChips) {
    for (bool overrideEeprom : {false, true}) {
      THexChip chip = base;
      chip.EepromOverride = overrideEeprom;
      THexStage stage = BlankStage(chip);
      for (auto pass : {NewExtractROMData, NewExtractEEPROMData, NewExtractIDData, NewExtractFuseData}) {
        const int line = pass(lines, chip, stage);
        FUZZ_CHECK(line >= -1 && line < static_cast<int>(lines.size()));
        if (line >= 0) break;
      }
      FUZZ_CHECK(stage.Rom.size() == static_cast<size_t>(chip.RomSize));
      FUZZ_CHECK(stage.Eeprom.size() == static_cast<size_t>(chip.EepromSize));
      FUZZ_CHECK(stage.IdText.size() == 8);
    }
  }
  return 0;
}
