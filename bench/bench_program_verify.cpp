// Programming reads back what it wrote, not the whole chip: a typical 18F4620
// firmware of 3,392 words and an 18F452 full image, each programmed by
// quenzil-cli's own session with and without --verify-all against the
// simulated board at line speed with the board's write times. Each run is
// set against its conversation's wire-and-board time (the bytes the board saw
// at 19200 baud, 10 bits a byte, and its write times), measured in the same
// run; the short read-back against the whole one shows what it saves.
#include <benchmark/benchmark.h>

#include "../tests/TempDir.h"
#include "CliInProcess.h"

namespace {

struct TImageRun {
  double Seconds = 0;
  double Ratio = 0;
};

// Programs the file into a new chip; false when the run failed.
bool Program(const std::string& chip, const std::string& file, const std::string& dir, bool verifyAll,
             TImageRun& result) {
  std::vector<std::string> args = {"--chip", chip, "--yes", "--quiet"};
  if (verifyAll) args.push_back("--verify-all");
  args.insert(args.end(), {"program", file});
  const TCliRun run = RunCliInProcess(args, dir);
  if (run.Status != 0 || !run.Board) return false;
  const TConversation c = ConversationOf(run);
  result = {c.Seconds, c.Ratio()};
  return true;
}

// range(0): ROM words of the image, 0 for the whole chip.
void BM_ProgramWithAndWithoutWholeChipVerify(benchmark::State& state) {
  const bool full = state.range(0) == 0;
  const std::string chip = full ? "18F452" : "18F4620";
  TempDir dir;
  dir.Write("chipinfo.cid", ShippedChipFile());
  const std::vector<uint16_t> fuses = FuseBlankOf(ShippedChipFile(), chip);
  const std::string file = dir.Write(
      "image.hex", full ? Image18F(0x4000, 0x100, fuses) : Image18F(static_cast<int>(state.range(0)), 0, fuses));
  TImageRun written, whole;
  const double load = LoadAverage();
  for (auto _ : state) {
    if (!Program(chip, file, dir.Path, false, written)) state.SkipWithError("programming failed");
    if (!Program(chip, file, dir.Path, true, whole)) state.SkipWithError("programming with --verify-all failed");
  }
  state.SetLabel(chip + (full ? " full image" : " " + std::to_string(state.range(0)) + " words"));
  state.counters["written_s"] = written.Seconds;
  state.counters["written_per_wire_and_board"] = written.Ratio;
  state.counters["verify_all_s"] = whole.Seconds;
  state.counters["verify_all_per_wire_and_board"] = whole.Ratio;
  state.counters["verify_all_over_written"] = whole.Seconds / written.Seconds;
  state.counters["loadavg_1min_before"] = load;
  state.counters["loadavg_1min_after"] = LoadAverage();
}
BENCHMARK(BM_ProgramWithAndWithoutWholeChipVerify)
    ->Arg(3392)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
