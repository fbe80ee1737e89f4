// The host's turn: from the moment the board's "Y" is on the host's side of
// the line to the first byte of the next 16-word block leaving the host. An
// 18F452 full image (1,024 blocks) is programmed by quenzil-cli's own session
// (its poll() loop, the serial component and its event thread) against the
// simulated board at line speed with the board's write times. The turns are
// what the host adds to the conversation; the run's time over the wire and
// the board's time, measured in the same run, shows their share.
#include <benchmark/benchmark.h>

#include "../tests/TempDir.h"
#include "CliInProcess.h"

namespace {

void BM_HostTurnAfterY(benchmark::State& state) {
  TempDir dir;
  dir.Write("chipinfo.cid", ShippedChipFile());
  const std::string file = dir.Write("full.hex", Image18F(0x4000, 0x100, FuseBlankOf(ShippedChipFile(), "18F452")));
  std::vector<double> turns;
  TConversation c;
  for (auto _ : state) {
    const TCliRun run = RunCliInProcess({"--chip", "18F452", "--yes", "--quiet", "program", file}, dir.Path);
    if (run.Status != 0 || !run.Board) {
      state.SkipWithError("programming failed");
      return;
    }
    turns = BlockTurnsMs(*run.Board);
    c = ConversationOf(run);
  }
  state.counters["blocks"] = static_cast<double>(turns.size());
  state.counters["turn_median_ms"] = Quantile(turns, 0.5);
  state.counters["turn_p90_ms"] = Quantile(turns, 0.9);
  state.counters["turn_max_ms"] = Quantile(turns, 1.0);
  double sum = 0;
  for (double t : turns) sum += t;
  state.counters["block_turns_s"] = sum / 1000.0;
  state.counters["operation_s"] = c.Seconds;
  state.counters["wire_s"] = c.WireSeconds;
  state.counters["board_write_s"] = c.BoardSeconds;
  state.counters["host_turns_s"] = c.HostSeconds;
  state.counters["operation_per_wire_and_board"] = c.Ratio();
  state.counters["loadavg_1min"] = LoadAverage();
}

}  // namespace

// One run is about a minute of simulated wire.
BENCHMARK(BM_HostTurnAfterY)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
