// Reading the largest chip of the shipped chip file from the instant
// simulated board. The board costs nothing here, so what is measured is the
// host: its CPU time per read, set against the time the same bytes need on
// the board's 19200-baud line (10 bits a byte). The host must be a small
// fraction of the wire.
#include <benchmark/benchmark.h>

// The test rig wants the test data folder; the bench target knows only the source.
#ifndef QUENZIL_TEST_DATA
#define QUENZIL_TEST_DATA QUENZIL_SOURCE_DIR "/tests/data"
#endif
#include "../tests/SimBoardRig.h"
#include "BenchSupport.h"

namespace {

// pieceSize 0: each reply in one notification; otherwise reads arrive in
// pieces of that many bytes, as a USB serial adapter hands them over.
void ReadLargestChip(benchmark::State& state, size_t pieceSize) {
  SimBoardRig rig(1);
  rig.H.Dir.Write("chipinfo.cid", ShippedChipFile());
  TProjFm& fm = rig.Start();
  const std::string name = SelectLargestChip(fm);
  const int chipId = fm.Chip.FChipId;
  rig.Board([&](TSimBoard& b) {
    b.Chip.ChipId = static_cast<uint16_t>(chipId);
    b.ReadPieceSize = pieceSize;
  });
  const long long wireBefore = rig.Sim->BytesToBoard() + rig.Sim->BytesToHost();
  double cpu = 0;
  long long reads = 0;
  for (auto _ : state) {
    fm.Image.FDataChanged = false;  // no save question between reads
    const double start = ProcessCpuSeconds();
    fm.ReadButtClick();
    rig.Settle();
    cpu += ProcessCpuSeconds() - start;
    ++reads;
  }
  if (fm.Image.FRomData.size() < static_cast<size_t>(fm.Chip.FRomSize) || !rig.H.View.Messages.empty())
    state.SkipWithError("the read did not complete");
  const double bytesPerRead =
      static_cast<double>(rig.Sim->BytesToBoard() + rig.Sim->BytesToHost() - wireBefore) / static_cast<double>(reads);
  const double wireSeconds = bytesPerRead * 10.0 / 19200.0;
  const double cpuPerRead = cpu / static_cast<double>(reads);
  state.SetLabel(name);
  state.counters["wire_bytes"] = bytesPerRead;
  state.counters["wire_ms_19200"] = wireSeconds * 1e3;
  state.counters["host_cpu_ms"] = cpuPerRead * 1e3;
  state.counters["host_per_wire"] = cpuPerRead / wireSeconds;
}

void BM_ReadLargestChip(benchmark::State& state) { ReadLargestChip(state, 0); }
void BM_ReadLargestChipIn64BytePieces(benchmark::State& state) { ReadLargestChip(state, 64); }

}  // namespace

// Wall time is not a figure here: the rig sleeps between looks at the line.
BENCHMARK(BM_ReadLargestChip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLargestChipIn64BytePieces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
