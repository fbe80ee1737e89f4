// What the benchmarks share: the shipped chip file, the chip of it with the
// most to move over the wire, and the process's CPU time.
#pragma once

#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/TProjFm.h"

inline std::string ShippedChipFile() {
  std::ifstream in(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Selects the chip with the most bytes of ROM and EEPROM; returns its name.
inline std::string SelectLargestChip(TProjFm& fm) {
  int best = -1;
  long bestBytes = -1;
  for (int i = 0; i < static_cast<int>(fm.Ctl.ChipSelect.Items.size()); ++i) {
    fm.Ctl.ChipSelect.ItemIndex = i;
    fm.ChipSelectChange();
    const long bytes = 2L * fm.Chip.FRomSize + fm.Chip.FEepromSize;
    if (bytes > bestBytes) {
      bestBytes = bytes;
      best = i;
    }
  }
  fm.Ctl.ChipSelect.ItemIndex = best;
  fm.ChipSelectChange();
  return fm.Ctl.ChipSelect.Text();
}

inline double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
