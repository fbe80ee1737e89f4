// A production run: ten chips programmed one after the other, each with a
// serial number and a log line, by a gang of three simulated boards at line
// speed (-P 1,2,3: thirty chips) against one board (ten chips), in the same
// run. The speedup is the gang's chips per second over one board's: three
// boards at most, less what the shared serial number file, the log and the
// machine's cores take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "../tests/CliRunner.h"
#include "../tests/TempDir.h"

namespace {

constexpr int kChips = 10;

// Seconds for kChips runs of the command; false when one failed.
bool TenRuns(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kChips; ++i)
    if (CliProcess(QUENZIL_CLI, args, env).Wait().Status != 0) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

void BM_GangOfThreeAgainstOneBoard(benchmark::State& state) {
  TempDir dir;
  // Each run's board holds a new chip of the chosen kind.
  const std::map<std::string, std::string> env = {
      {"QUENZIL_COM1", "sim"}, {"QUENZIL_COM2", "sim"}, {"QUENZIL_COM3", "sim"}, {"QUENZIL_SIM_SPEED", "line"}};
  const auto program = [&](const std::string& ports, const std::string& log) {
    return std::vector<std::string>{"-p",
                                    "16F88",
                                    "-P",
                                    ports,
                                    "--quiet",
                                    "--serial",
                                    "1000",
                                    "--serial-at",
                                    "0x800",
                                    "--log",
                                    log,
                                    "program",
                                    std::string(QUENZIL_SOURCE_DIR) + "/tests/data/hex/p16f88.hex"};
  };
  double one = 0, gang = 0;
  for (auto _ : state) {
    if (!TenRuns(program("1", dir.Path + "one.csv"), env, one)) state.SkipWithError("one board failed");
    if (!TenRuns(program("1,2,3", dir.Path + "gang.csv"), env, gang)) state.SkipWithError("the gang failed");
  }
  state.counters["one_board_10_chips_s"] = one;
  state.counters["gang_30_chips_s"] = gang;
  state.counters["speedup"] = (3 * kChips / gang) / (kChips / one);
}
BENCHMARK(BM_GangOfThreeAgainstOneBoard)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
