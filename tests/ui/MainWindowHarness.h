// The real main window on a controller in a temporary program directory. The
// start-up tick is held back so a test decides what happens.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "QtTestApp.h"
#include "TempDir.h"
#include "app/TProjFm.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"
#include "ui/QtView.h"

struct MainWindowHarness {
  TempDir Dir;
  QtPlatform Platform;
  QtView View;
  std::unique_ptr<TProjFm> Fm;
  std::unique_ptr<MainWindow> Window;

  explicit MainWindowHarness(const TStringList& args = {}) {
    EnsureQApplication();
    Fm = std::make_unique<TProjFm>(View, Platform, Dir.Path, args);
    Fm->Timer1.SetEnabled(false);
    Window = std::make_unique<MainWindow>(*Fm);
    View.Attach(Window.get(), Fm.get());
    Platform.AfterEvent = [this] { Window->Sync(); };
  }
  // On screen and active, as the user meets it: keys and focus work.
  void ShowActive() {
    Window->show();
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }
  ~MainWindowHarness() {
    Platform.AfterEvent = nullptr;
    Window.reset();
    Fm.reset();
  }
};

// Selects a chip of the shipped chip list and gives it a blank image, as a
// load would.
inline void SelectShippedChip(MainWindowHarness& h, const char* name) {
  TProjFm& fm = *h.Fm;
  std::filesystem::copy_file(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", h.Dir.Path + "chipinfo.cid",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(fm.CheckAndLoadChipData());
  fm.Ctl.ChipSelect.ItemIndex = fm.FindChipCBText(name);
  ASSERT_NE(fm.Ctl.ChipSelect.ItemIndex, -1) << name;
  fm.ChipSelectChange();
  fm.Image.FRomData.assign(fm.Chip.FRomSize, fm.Chip.FRomBlank);
  fm.Ctl.AutoUpdateFiles1.Checked = false;
}

// Runs the event loop until done holds; false after ms milliseconds (a count
// of loop turns would end early: an idle loop returns at once).
inline bool ProcessEventsUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Past the start-up, with a simulated board on port 1 that has greeted.
inline void GreetedBySimulatedBoard(MainWindowHarness& h) {
  TProjFm& fm = *h.Fm;
  fm.FStartupPending = false;
  setenv("QUENZIL_COM1", "sim", 1);
  ASSERT_TRUE(fm.ActivateSerialPort(1));
  unsetenv("QUENZIL_COM1");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !fm.Timer1.Enabled() && fm.Engine.Step() == TStep::Idle; }));
}

// A wheel turned by delta (120 a notch) with the pointer over widget.
inline void SendWheel(QWidget* widget, int delta) {
  QWheelEvent event(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}
