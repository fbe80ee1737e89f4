// Programming the largest chip of the shipped chip file at line speed: the
// simulated board paces its 19200-baud wire (10 bits a byte) and takes
// typical flash write times before it answers. Programming is a dialogue, so
// the operation cannot be quicker than the bytes' wire time plus the board's
// write time; the ratio of the operation's time to that sum, measured in the
// same run, shows what the host adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

// The test rig wants the test data folder; the bench target knows only the source.
#ifndef QUENZIL_TEST_DATA
#define QUENZIL_TEST_DATA QUENZIL_SOURCE_DIR "/tests/data"
#endif
#include "../tests/SimBoardRig.h"
#include "BenchSupport.h"

namespace {

using std::chrono::microseconds;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The main thread's loop: hands over received data as it comes, looking every
// 50 us (the test rig's 1 ms naps would be counted against the host).
bool RunUntilIdle(SimBoardRig& rig) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  for (;;) {
    rig.H.Platform.ProcessMessages();
    if (rig.Fm->Engine.Step() == TStep::Idle && rig.Sim->Quiet() && !rig.H.Platform.Queue.HasPending()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(microseconds(50));
  }
}

void BM_ProgramLargestChipAtLineSpeed(benchmark::State& state) {
  SimBoardRig rig(1);
  rig.H.Dir.Write("chipinfo.cid", ShippedChipFile());
  TProjFm& fm = rig.Start();
  const std::string name = SelectLargestChip(fm);
  fm.FSimFollowsSelection = true;
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  // A full image: every word and byte is sent and checked.
  for (int a = 0; a < fm.Chip.FRomSize; ++a) fm.Image.FRomData.push_back((a * 37 + 5) & fm.Chip.FRomBlank);
  for (int a = 0; a < fm.Chip.FEepromSize; ++a) fm.Image.FEepromData.push_back((a * 7 + 1) & 0xFF);
  for (int n = 1; n <= 7; ++n) fm.Config.FFuse[n] = fm.Chip.FFuseBlank[n] & ~0x0100;
  rig.Sim->SetLineSpeed(true);
  rig.Sim->SetWriteTimes(TSimulatedBoard::TypicalWriteTimes());

  double operation = 0, wire = 0, writing = 0, host = 0, cpu = 0;
  bool complete = true;
  for (auto _ : state) {
    rig.H.View.Messages.clear();
    const long long bytesBefore = rig.Sim->BytesToBoard() + rig.Sim->BytesToHost();
    const auto writeBefore = rig.Sim->WriteTime();
    const auto hostBefore = rig.Sim->HostTime();
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    fm.ProgButtClick();
    complete = RunUntilIdle(rig) && fm.Engine.ProgramComplete() && complete;
    operation += Seconds(std::chrono::steady_clock::now() - start);
    cpu += ProcessCpuSeconds() - cpuBefore;
    wire += static_cast<double>(rig.Sim->BytesToBoard() + rig.Sim->BytesToHost() - bytesBefore) * 10.0 / 19200.0;
    writing += Seconds(rig.Sim->WriteTime() - writeBefore);
    host += Seconds(rig.Sim->HostTime() - hostBefore);
  }
  if (!complete) state.SkipWithError("programming did not complete");
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(name);
  state.counters["operation_s"] = operation / runs;
  state.counters["wire_s_19200"] = wire / runs;
  state.counters["board_write_s"] = writing / runs;
  state.counters["operation_per_wire_and_write"] = operation / (wire + writing);
  // What is left once the host's turns are taken out is the simulated line's
  // own pacing (its thread waking late, pauses between pieces).
  state.counters["host_turns_s"] = host / runs;
  state.counters["line_pacing_s"] = (operation - wire - writing - host) / runs;
  state.counters["process_cpu_s"] = cpu / runs;
}

}  // namespace

// One run is over a minute of simulated wire; the figure of interest is the ratio.
BENCHMARK(BM_ProgramLargestChipAtLineSpeed)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
