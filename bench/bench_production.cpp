// A production run: ten chips programmed one after the other, each with a
// serial number and a log line, by a gang of simulated boards at line speed
// (-P 1,2,...: ten chips a board) against one board (ten chips), in the same
// run. The speedup is the gang's chips per second over one board's: as many
// as there are boards at most, less what the shared serial number file, the
// log and the machine's cores take. After each run the log must hold every
// chip once, each with its own serial number.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "../tests/CliRunner.h"
#include "../tests/TempDir.h"
#include "BenchSupport.h"
#include "base/TextFile.h"

namespace {

constexpr int kChips = 10;
constexpr int kFirstSerial = 1000;

// Seconds for kChips runs of the command; false when one failed.
bool TenRuns(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kChips; ++i)
    if (CliProcess(QUENZIL_CLI, args, env).Wait().Status != 0) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

// The log holds chips lines, each with a serial number of its own from the
// first one on, each chip programmed.
bool LogHoldsEveryChipOnce(const std::string& log, int chips) {
  TStringList lines;
  if (!LoadLinesFromFile(log, lines) || static_cast<int>(lines.size()) != chips + 1) return false;
  std::set<long> serials;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields(1);
    for (char c : lines[i]) {
      if (c == ',')
        fields.emplace_back();
      else
        fields.back().push_back(c);
    }
    if (fields.size() < 10 || fields[9] != "ok") return false;
    serials.insert(std::stol(fields[7]));
  }
  return static_cast<int>(serials.size()) == chips && *serials.begin() == kFirstSerial &&
         *serials.rbegin() == kFirstSerial + chips - 1;
}

void BM_GangAgainstOneBoard(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  TempDir dir;
  // Each run's board holds a new chip of the chosen kind.
  std::map<std::string, std::string> env = {{"QUENZIL_SIM_SPEED", "line"}};
  std::string ports;
  for (int b = 1; b <= boards; ++b) {
    env["QUENZIL_COM" + std::to_string(b)] = "sim";
    ports += (b > 1 ? "," : "") + std::to_string(b);
  }
  const auto program = [&](const std::string& ports, const std::string& log) {
    return std::vector<std::string>{"-p",
                                    "16F88",
                                    "-P",
                                    ports,
                                    "--quiet",
                                    "--serial",
                                    std::to_string(kFirstSerial),
                                    "--serial-at",
                                    "0x800",
                                    "--log",
                                    log,
                                    "program",
                                    std::string(QUENZIL_SOURCE_DIR) + "/tests/data/hex/p16f88.hex"};
  };
  double one = 0, gang = 0;
  const double loadBefore = LoadAverage();
  for (auto _ : state) {
    if (!TenRuns(program("1", dir.Path + "one.csv"), env, one)) state.SkipWithError("one board failed");
    if (!TenRuns(program(ports, dir.Path + "gang.csv"), env, gang)) state.SkipWithError("the gang failed");
  }
  if (!LogHoldsEveryChipOnce(dir.Path + "one.csv", kChips) ||
      !LogHoldsEveryChipOnce(dir.Path + "gang.csv", boards * kChips))
    state.SkipWithError("the log does not hold every chip once with its own serial number");
  state.counters["one_board_10_chips_s"] = one;
  state.counters["gang_chips_s"] = gang;
  state.counters["speedup"] = (boards * kChips / gang) / (kChips / one);
  state.counters["loadavg_1min_before"] = loadBefore;
  state.counters["loadavg_1min_after"] = LoadAverage();
}
BENCHMARK(BM_GangAgainstOneBoard)->Arg(3)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
