// Programming a chip in the real window on the simulated board: the window
// follows the run (status, progress) and ends with the result, pictured for
// the README.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "MainWindowHarness.h"
#include "sim/SimulatedBoard.h"

TEST(ProgrammingWindow, ShowsProgressAndTheResult) {
  setenv("QUENZIL_COM1", "sim", 1);
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F628A");
  // A program that fills the chip, so the bar has a way to go.
  fm.Image.FRomData.clear();
  fm.Image.FEepromData.clear();
  for (int a = 0; a < fm.Chip.FRomSize; ++a) fm.Image.FRomData.push_back((a * 37 + 5) & fm.Chip.FRomBlank);
  for (int a = 0; a < fm.Chip.FEepromSize; ++a) fm.Image.FEepromData.push_back(a & 0xFF);
  fm.Config.FFuse[1] = 0x3F50;
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  fm.CreateCodeData();
  fm.DisplayCodeLines();
  // Start-up is over, as in a running program: the timer is the watchdog now.
  fm.FStartupPending = false;
  ASSERT_TRUE(fm.ActivateSerialPort(1));
  // A loaded test machine can stall longer than the watchdog's 1.4 s; the
  // watchdog is not what this test looks at.
  fm.Timer1.SetInterval(1000);
  // The board greets after the port's reset; a user presses Program after that.
  QElapsedTimer greeting;
  greeting.start();
  while ((fm.Timer1.Enabled() || fm.Engine.Step() != TStep::Idle) && greeting.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  fm.Ctl.TimeLabel.Caption = "12:00:00";
  h.Window->Sync();
  h.Window->show();

  // Halfway through the ROM, the window as it stands.
  QPixmap progress;
  std::string statusHalfway;
  int barHalfway = 0;
  fm.Serial1.OnRxData = [&] {
    fm.Serial1RxData();
    if (!progress.isNull() || fm.Engine.Step() != TStep::ProgramRomData ||
        fm.Engine.TransferCount() < fm.Engine.RomProgramSize() / 2)
      return;
    h.Window->Sync();
    statusHalfway = fm.Ctl.StatusLabel.Caption;
    barHalfway = h.Window->ProgressBar()->value();
    progress = h.Window->grab();
  };
  // The result comes as a message box: picture it with the window behind it, then close it.
  QPixmap result;
  std::string resultText;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !result.isNull()) return;
    resultText = box->text().toStdString();
    result = h.Window->grab();
    QPixmap boxPicture = box->grab();
    QPainter painter(&result);
    painter.drawPixmap((result.width() - boxPicture.width()) / 2, (result.height() - boxPicture.height()) / 2,
                       boxPicture);
    box->accept();
  });
  watch.start(20);

  fm.ProgButtClick();
  QElapsedTimer clock;
  clock.start();
  while ((fm.Engine.Step() != TStep::Idle || result.isNull()) && clock.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  watch.stop();
  unsetenv("QUENZIL_COM1");

  EXPECT_EQ(statusHalfway, "Programming ROM...");
  EXPECT_GE(barHalfway, fm.Chip.FRomSize / 2);
  EXPECT_EQ(resultText, "Programming complete.");
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  ASSERT_FALSE(progress.isNull());
  ASSERT_FALSE(result.isNull());
  QDir().mkpath(QUENZIL_SOURCE_DIR "/docs/screenshots");
  EXPECT_TRUE(progress.save(QUENZIL_SOURCE_DIR "/docs/screenshots/programming-progress.png"));
  EXPECT_TRUE(result.save(QUENZIL_SOURCE_DIR "/docs/screenshots/programming-complete.png"));
}

// While automatic programming waits for chips, its menu item is the one way
// to switch it off: the Options menu opens for it, and for it alone.
TEST(ProgrammingWindow, AutoProgramIsSwitchedOffFromItsMenuItem) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  TMainControls& c = fm.Ctl;
  SelectShippedChip(h, "16F84A");
  fm.Config.FFuse[1] = 0x3FF1;
  GreetedBySimulatedBoard(h);
  fm.FSimulatedBoard->With([](TSimBoard& b) { b.RemoveChip(); });
  h.Window->ActionFor(c.AutoProgram)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return fm.Engine.Step() == TStep::WaitInsertion; }));
  h.Window->Sync();

  QAction* options = h.Window->ActionFor(c.Options1);
  QAction* autoProgram = h.Window->ActionFor(c.AutoProgram);
  EXPECT_TRUE(options->isEnabled());
  EXPECT_TRUE(autoProgram->isEnabled());
  EXPECT_TRUE(autoProgram->isChecked());
  EXPECT_FALSE(h.Window->ActionFor(c.EditHEXCode1)->isEnabled());
  EXPECT_FALSE(h.Window->ActionFor(c.ICSPMode1)->isEnabled());
  EXPECT_FALSE(h.Window->ActionFor(c.File1)->isEnabled());

  autoProgram->trigger();
  EXPECT_FALSE(autoProgram->isChecked());
  EXPECT_TRUE(h.Window->ActionFor(c.EditHEXCode1)->isEnabled());
  EXPECT_TRUE(h.Window->ActionFor(c.File1)->isEnabled());
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_TRUE(h.Window->LabelFor(c.AutoLabel)->text().isEmpty());
  fm.Serial1.SetActive(false);
}
