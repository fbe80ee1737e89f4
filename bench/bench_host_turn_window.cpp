// The host's turn in the window: the same 18F452 full image as
// bench_host_turn, programmed by the controller under the window's Qt event
// loop (its platform's hand-over, the main window syncing after each event)
// against the simulated board at line speed with the board's write times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "../tests/FakeView.h"
#include "../tests/TempDir.h"
#include "BenchSupport.h"
#include "HexImage.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"

namespace {

// Runs the Qt event loop until the controller is idle again.
void RunUntilIdle(TProjFm& fm) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (fm.Engine.Step() == TStep::Idle && !fm.Timer1.Enabled()) loop.quit();
  });
  look.start(20);
  loop.exec();
}

void BM_WindowHostTurnAfterY(benchmark::State& state) {
  TempDir dir;
  dir.Write("chipinfo.cid", ShippedChipFile());
  const std::string file = dir.Write("full.hex", Image18F(0x4000, 0x100, FuseBlankOf(ShippedChipFile(), "18F452")));
  setenv("QUENZIL_COM1", "sim", 1);
  setenv("QUENZIL_SIM_SPEED", "board", 1);
  QtPlatform platform;
  // Every question answered Yes, every message OK: nothing waits for a person.
  FakeView view;
  TProjFm fm(view, platform, dir.Path, {});
  fm.FStartupPending = false;
  fm.Timer1.SetEnabled(false);
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  MainWindow window(fm);
  platform.AfterEvent = [&window] { window.Sync(); };
  window.show();
  if (!fm.CheckAndLoadChipData() || !fm.SelectChip("18F452") || !fm.DoLoadProcedure(false, file) ||
      !fm.ActivateSerialPort(1)) {
    state.SkipWithError("no chip, file or port");
    return;
  }
  fm.Engine.ResetProgrammer();
  RunUntilIdle(fm);
  TSimulatedBoard& board = *fm.FSimulatedBoard;
  std::vector<double> turns;
  double seconds = 0, wire = 0, writing = 0;
  for (auto _ : state) {
    const long long bytesBefore = board.BytesToBoard() + board.BytesToHost();
    const auto writeBefore = board.WriteTime();
    const auto start = std::chrono::steady_clock::now();
    fm.ProgButtClick();
    RunUntilIdle(fm);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    wire = static_cast<double>(board.BytesToBoard() + board.BytesToHost() - bytesBefore) * 10.0 / 19200.0;
    writing = std::chrono::duration<double>(board.WriteTime() - writeBefore).count();
  }
  platform.AfterEvent = nullptr;
  if (!fm.Engine.ProgramComplete()) state.SkipWithError("programming did not complete");
  turns = BlockTurnsMs(board);
  state.counters["blocks"] = static_cast<double>(turns.size());
  state.counters["turn_median_ms"] = Quantile(turns, 0.5);
  state.counters["turn_p90_ms"] = Quantile(turns, 0.9);
  state.counters["turn_max_ms"] = Quantile(turns, 1.0);
  state.counters["operation_s"] = seconds;
  state.counters["wire_s"] = wire;
  state.counters["board_write_s"] = writing;
  state.counters["operation_per_wire_and_board"] = seconds / (wire + writing);
  state.counters["loadavg_1min"] = LoadAverage();
}

}  // namespace

BENCHMARK(BM_WindowHostTurnAfterY)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
