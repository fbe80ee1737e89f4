// The HEX reader on arbitrary files, read from disk by the bounded reader
// the program uses: the line scan, then, for files it accepts, the four
// extraction passes for a chip of every core family, one without ROM and the
// largest of the list. No pass may read or write outside the staged image.
#include <cstdio>
#include <cstdlib>

#include "FuzzChips.h"
#include "FuzzFile.h"
#include "FuzzInput.h"
#include "image/HexReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzFilePath("hex");
  if (!WriteFuzzFile(path, data, size)) return 0;
  TStringList lines;
  std::string error;
  FUZZ_CHECK(ReadHexLines(path, lines, error));
  // What a whole read would give, each line cut to what is kept, up to the
  // line that ends the scan.
  const TStringList whole = FuzzLines(data, size);
  FUZZ_CHECK(lines.size() <= whole.size());
  for (size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(lines[i] == whole[i].substr(0, kHexLineKept));
  if (lines.size() < whole.size()) FUZZ_CHECK(EndsHexScan(lines.back()));
  std::string reason;
  const int bad = ScanHexLines(lines, reason);
  FUZZ_CHECK(bad >= -1 && bad < static_cast<int>(lines.size()) + 1);
  if (bad >= 0) return 0;
  for (const TChipGeometry& base : kFuzzChips) {
    for (bool overrideEeprom : {false, true}) {
      TChipGeometry chip = base;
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
