// A production bench: the same command on three simulated boards at line
// speed with --port 1,2,3, against one board, in the same run. One process
// per board, so three boards should take about the time of one: the ratio
// (three boards / one board) should be well under 3.
//
// The command is verify of a 16F877A (8K words read back over a 19200-baud
// line), the longest-running operation of this build that --port takes
// several times; programming runs the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../tests/CliRunner.h"
#include "../tests/TempDir.h"

namespace {

double RunSeconds(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int& status) {
  const auto start = std::chrono::steady_clock::now();
  CliProcess p(QUENZIL_CLI, args, env);
  status = p.Wait().Status;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ThreeBoardsAgainstOne(benchmark::State& state) {
  TempDir dir;
  std::string rom = "rom";
  char word[8];
  for (int a = 0; a < 8192; ++a) {
    std::snprintf(word, sizeof word, " %x", (a * 7) & 0x3FFF);
    rom += word;
  }
  dir.Write("chip.txt",
            "quenzil simulated chip\n" + rom + "\nchipid 0e20\nconfig 3fff 3fff 3fff 3fff 3fff 3fff 3fff\n");
  const std::map<std::string, std::string> env = {{"QUENZIL_COM1", "sim"},
                                                  {"QUENZIL_COM2", "sim"},
                                                  {"QUENZIL_COM3", "sim"},
                                                  {"QUENZIL_SIM_SPEED", "line"},
                                                  {"QUENZIL_SIM_CHIP", dir.Path + "chip.txt"}};
  // The file to verify against: the chip, read at full speed.
  int status = 0;
  std::map<std::string, std::string> instant = env;
  instant.erase("QUENZIL_SIM_SPEED");
  RunSeconds({"--chip", "16F877A", "--yes", "--quiet", "read", dir.Path + "chip.hex"}, instant, status);
  if (status != 0) state.SkipWithError("the reference read failed");
  const std::vector<std::string> verify = {"--chip", "16F877A", "--yes", "--quiet", "verify", dir.Path + "chip.hex"};
  double one = 0, three = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {"--port", "1"};
    args.insert(args.end(), verify.begin(), verify.end());
    one = RunSeconds(args, env, status);
    if (status != 0) state.SkipWithError("one board failed");
    args[1] = "1,2,3";
    three = RunSeconds(args, env, status);
    if (status != 0) state.SkipWithError("three boards failed");
  }
  state.counters["one_board_s"] = one;
  state.counters["three_boards_s"] = three;
  state.counters["ratio"] = three / one;
}
BENCHMARK(BM_ThreeBoardsAgainstOne)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
