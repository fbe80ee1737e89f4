// The simulated board's chip file (QUENZIL_SIM_CHIP) on arbitrary contents:
// whatever loads saves and loads again as the same chip.
#include <cstdio>
#include <cstdlib>

#include "FuzzFile.h"
#include "FuzzInput.h"
#include "cli/SimChipFile.h"

namespace {

bool SameChip(const TSimChip& a, const TSimChip& b) {
  return a.Rom == b.Rom && a.Eeprom == b.Eeprom && a.Id == b.Id && a.Config == b.Config &&
         a.Calibration == b.Calibration && a.ChipId == b.ChipId && a.DebugVector == b.DebugVector && a.Flash == b.Flash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzFilePath("sim-chip");
  static const std::string again = FuzzFilePath("sim-chip-again");
  if (!WriteFuzzFile(path, data, size)) return 0;
  TSimChip chip;
  if (!LoadSimChip(path, chip)) return 0;
  FUZZ_CHECK(SaveSimChip(again, chip));
  TSimChip reloaded;
  FUZZ_CHECK(LoadSimChip(again, reloaded));
  FUZZ_CHECK(SameChip(chip, reloaded));
  return 0;
}
