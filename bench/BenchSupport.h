// What the benchmarks share: the shipped chip file, the chip of it with the
// most to move over the wire, the process's CPU time, the machine's load and
// the host's turns as the simulated board saw them.
#pragma once

#include <time.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/TProjFm.h"
#include "sim/SimulatedBoard.h"

inline std::string ShippedChipFile() {
  std::ifstream in(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The erased configuration words of a chip of the chip file.
inline std::vector<uint16_t> FuseBlankOf(const std::string& chipFile, const std::string& name) {
  std::istringstream in(chipFile.substr(chipFile.find("CHIPname=" + name + "\r")));
  std::string line;
  while (std::getline(in, line) && line.rfind("FUSEblank=", 0) != 0) {
  }
  std::istringstream words(line.substr(line.find('=') + 1));
  std::vector<uint16_t> blank;
  for (std::string word; words >> word;) blank.push_back(static_cast<uint16_t>(std::stoi(word, nullptr, 16)));
  return blank;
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

// The machine's load over the last minute: the benchmarks share it.
inline double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = -1;
  in >> load;
  return load;
}

// The host's turns after a "Y" that it answered with a block of 16 words:
// the programming of the ROM, one turn per block.
inline std::vector<double> BlockTurnsMs(TSimulatedBoard& board) {
  std::vector<double> ms;
  for (const TSimulatedBoard::THostTurn& t : board.HostTurns())
    if (t.Answer == 'Y' && t.Sent == 32) ms.push_back(std::chrono::duration<double, std::milli>(t.Time).count());
  return ms;
}

// The q-th quantile (0..1) of values, by nearest rank.
inline double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t rank = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}
