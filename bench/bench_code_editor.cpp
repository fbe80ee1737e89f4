// Opening the code editor on the largest chip of the shipped chip file, with
// every word set: the real dialog on the real main window, offscreen, both
// grids scrolled to their last row and painted, then closed. Set against two
// baselines measured in the same run: building the memory view for the same
// image (what every load already costs), and opening the editor on a chip of
// 1K words. A grid that made a widget or a paint per cell would show here as
// a large ratio to the small chip.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <memory>
#include <random>

#include "../tests/TempDir.h"
#include "../tests/ui/QtTestApp.h"
#include "BenchSupport.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"
#include "ui/QtView.h"

namespace {

// The main window with a chip of the shipped list selected and every ROM word
// and EEPROM byte of its image set.
struct EditorWindow {
  TempDir Dir;
  QtPlatform Platform;
  QtView View;
  std::unique_ptr<TProjFm> Fm;
  std::unique_ptr<MainWindow> Window;
  std::string Chip;

  // name empty: the chip with the most to edit.
  explicit EditorWindow(const std::string& name) {
    EnsureQApplication();
    Dir.Write("chipinfo.cid", ShippedChipFile());
    Fm = std::make_unique<TProjFm>(View, Platform, Dir.Path, TStringList{});
    Fm->Timer1.SetEnabled(false);
    Window = std::make_unique<MainWindow>(*Fm);
    View.Attach(Window.get(), Fm.get());
    TProjFm& fm = *Fm;
    fm.FStartupPending = false;
    fm.EditCodeFm.WriteHeadings();
    fm.CheckAndLoadChipData();
    if (name.empty()) {
      Chip = SelectLargestChip(fm);
    } else {
      fm.Ctl.ChipSelect.ItemIndex = fm.FindChipCBText(name);
      fm.ChipSelectChange();
      Chip = name;
    }
    std::mt19937 random(1);
    fm.Image.FRomData.clear();
    for (int i = 0; i < fm.Chip.FRomSize; ++i) fm.Image.FRomData.push_back(random() % (fm.Chip.FRomBlank + 1));
    fm.Image.FEepromData.clear();
    for (int i = 0; i < fm.Chip.FEepromSize; ++i) fm.Image.FEepromData.push_back(random() % 256);
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    fm.CreateCodeData();
    fm.DisplayCodeLines();
    Window->Sync();
  }

  // Opens the editor, shows both grids' last rows, paints them and cancels.
  // Returns the seconds it took, or a negative number when the dialog did
  // not show the image's last word.
  double OpenScrollAndCancel() {
    bool shown = false;
    QTimer::singleShot(0, Window.get(), [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      for (const char* name : {"ROMGrid", "EEPROMGrid"}) {
        auto* grid = dialog->findChild<QTableView*>(name);
        grid->scrollToBottom();
        grid->viewport()->repaint();
      }
      auto* rom = dialog->findChild<QTableView*>("ROMGrid");
      const int last = rom->model()->rowCount() - 1;
      shown = last + 1 == Fm->Chip.FRomSize && rom->rowAt(rom->viewport()->height() - 1) == last;
      dialog->reject();
    });
    const auto start = std::chrono::steady_clock::now();
    Fm->EditHEXCode1Click();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return shown ? took.count() : -1;
  }

  double BuildMemoryView() {
    const auto start = std::chrono::steady_clock::now();
    Fm->CreateCodeData();
    Fm->DisplayCodeLines();
    Window->Sync();
    QApplication::processEvents();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
  }
};

void BM_OpenCodeEditor(benchmark::State& state) {
  EditorWindow large("");
  EditorWindow small("16F84A");
  double open = 0, view = 0, openSmall = 0;
  for (auto _ : state) {
    const double a = large.OpenScrollAndCancel();
    const double b = small.OpenScrollAndCancel();
    if (a < 0 || b < 0) {
      state.SkipWithError("the editor did not show the last row");
      return;
    }
    open += a;
    openSmall += b;
    view += large.BuildMemoryView();
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetLabel(large.Chip + " (" + std::to_string(large.Fm->Chip.FRomSize) + " words) against " + small.Chip);
  state.counters["open_ms"] = open / n * 1e3;
  state.counters["memory_view_ms"] = view / n * 1e3;
  state.counters["open_small_ms"] = openSmall / n * 1e3;
  state.counters["open_per_memory_view"] = open / view;
  state.counters["open_per_small_chip"] = open / openSmall;
}

}  // namespace

BENCHMARK(BM_OpenCodeEditor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
