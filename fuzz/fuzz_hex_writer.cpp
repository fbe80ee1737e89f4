// The HEX writers on arbitrary images: a file they build is one the reader
// accepts, and it reads back the ROM words and EEPROM bytes that were written.
#include <cstdio>
#include <cstdlib>

#include "FuzzChips.h"
#include "FuzzInput.h"
#include "image/HexWriter.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// A cell within the chip's word width.
int Cell(TFuzzBytes& in, int mask) {
  const uint8_t high = in.Byte();
  return ((high << 8) | in.Byte()) & mask;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzBytes in(data, size);
  TChipGeometry chip = kFuzzChips[in.Byte() % (sizeof kFuzzChips / sizeof kFuzzChips[0])];
  chip.EepromOverride = (in.Byte() & 1) != 0;
  const bool sixteenBit = chip.RomBlank == 0xFFFF;
  TRomWords rom;
  TEepromBytes eeprom;
  for (int n = in.Byte() * 4; n > 0 && !in.Empty(); --n) rom.push_back(static_cast<uint16_t>(Cell(in, chip.RomBlank)));
  for (int n = in.Byte(); n > 0 && !in.Empty(); --n) eeprom.push_back(static_cast<uint8_t>(Cell(in, 0xFF)));
  THexImage image{.Rom = rom, .Eeprom = eeprom, .IdText = ""};
  image.Chip = chip;
  // As the program writes them: whole records of the chip, never past it.
  image.RomProgramSize = chip.RomSize == 0 ? 0 : ((in.Byte() << 8 | in.Byte()) % (chip.RomSize + 1) + 7) / 8 * 8;
  if (image.RomProgramSize > chip.RomSize) image.RomProgramSize = chip.RomSize;
  image.EepromProgramSize = chip.EepromSize == 0 ? 0 : (in.Byte() << 8 | in.Byte()) % (chip.EepromSize + 1);
  for (int k = 0; k < (sixteenBit ? 8 : 4); ++k) image.IdText += kHexDigits[in.Byte() % 16];
  for (int k = 1; k <= 7; ++k) image.Fuse[k] = (in.Byte() << 8 | in.Byte()) & chip.RomBlank;

  TStringList lines;
  if (!(sixteenBit ? BuildINHX32Lines(image, lines) : BuildINHX8MLines(image, lines))) return 0;
  std::string reason;
  FUZZ_CHECK(ScanHexLines(lines, reason) == -1);
  THexStage stage = BlankStage(chip);
  for (auto pass : {NewExtractROMData, NewExtractEEPROMData, NewExtractIDData, NewExtractFuseData})
    FUZZ_CHECK(pass(lines, chip, stage) == -1);
  for (int k = 0; k < image.RomProgramSize && k < static_cast<int>(rom.size()); ++k)
    FUZZ_CHECK(stage.Rom[k] == (rom[k] & 0xFFFF));
  // 12-bit files carry EEPROM only where the chip keeps its ID after the ROM.
  // The chips that do (16F54, 16F57) have no EEPROM: with both, the ID record
  // would lie over the first EEPROM bytes, so such a made-up chip is not
  // compared.
  const bool eepromWritten = !chip.IdAfterRom && (sixteenBit || chip.RomBlank != 0xFFF || chip.CoreType == 12);
  if (eepromWritten)
    for (int k = 0; k < image.EepromProgramSize && k < static_cast<int>(eeprom.size()); ++k)
      FUZZ_CHECK(stage.Eeprom[k] == (eeprom[k] & 0xFF));
  return 0;
}
