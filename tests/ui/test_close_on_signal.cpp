// The window program ends on SIGTERM, SIGINT or SIGHUP, whatever it is doing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <csignal>

#include "MainWindowHarness.h"
#include "sim/SimulatedBoard.h"
#include "ui/CloseOnSignal.h"

// Automatic programming waiting for a chip to be taken out is no reason to
// stay: the board is reset and the program ends at once with the shell's
// status for the signal.
TEST(CloseOnSignal, SigtermWhileAutomaticProgrammingWaitsForRemovalResetsAndEnds) {
  CloseOnSignal::CatchSignals();
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  fm.Config.FFuse[1] = 0x3FF1;
  GreetedBySimulatedBoard(h);
  fm.AutoProgramClick();
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return fm.Engine.Step() == TStep::WaitRemoval; }));  // programmed, waiting for removal
  new CloseOnSignal(*h.Window, fm, h.View, h.Platform);
  h.Platform.CutWaits = &CloseOnSignal::Hurrying;

  QElapsedTimer clock;
  clock.start();
  raise(SIGTERM);
  const int status = QApplication::exec();
  EXPECT_EQ(status, 143);
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(CloseOnSignal::ExitStatus(), 143);
  EXPECT_TRUE(fm.FClosed);
  // The reset pulse was given: the board is back at its prompt, waiting for nothing.
  EXPECT_TRUE(fm.FSimulatedBoard->Look(
      [](const TSimBoard& b) { return !b.InProgrammingMode() && !b.AwaitingRemove() && !b.VoltagesOn(); }));
  EXPECT_EQ(fm.Engine.Outcome().Kind, TOutcomeKind::Cancelled);
  // As Exit does, the settings were saved.
  EXPECT_TRUE(h.Dir.Exists("pro.dat"));
  fm.Serial1.SetActive(false);
}

// At idle a signal closes the program as Exit does: the settings are saved.
// Before the start-up has read them there is nothing to save, and the old
// ones stay as they were.
TEST(CloseOnSignal, AtIdleSavesTheSettingsOnceTheStartUpHasReadThem) {
  for (bool started : {false, true}) {
    SCOPED_TRACE(started);
    MainWindowHarness h;
    h.Window->show();
    CloseOnSignal::CatchSignals();
    new CloseOnSignal(*h.Window, *h.Fm, h.View, h.Platform);
    h.Fm->FStartupPending = !started;
    raise(SIGINT);
    EXPECT_TRUE(ProcessEventsUntil([&] { return h.Fm->FClosed; }));
    EXPECT_EQ(h.Dir.Exists("pro.dat"), started);
  }
}
