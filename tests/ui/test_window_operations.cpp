// A run on the simulated board as the user drives it through the windows:
// the fly window never ends the program, and the close button and Esc stop
// an operation with the board reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "MainWindowHarness.h"
#include "sim/SimulatedBoard.h"
#include "ui/FlyWindow.h"

namespace {

// Answers every message box that comes up with one of its buttons, and keeps
// the texts.
class TAnswerer {
 public:
  explicit TAnswerer(QMessageBox::StandardButton (*choose)(const QString& text)) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this, choose] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        Texts.push_back(box->text().toStdString());
        QAbstractButton* button = box->button(choose(box->text()));
        if (button) button->click();
      }
    });
    FTimer.start();
  }
  std::vector<std::string> Texts;

 private:
  QTimer FTimer;
};

QMessageBox::StandardButton Accept(const QString&) { return QMessageBox::Ok; }
QMessageBox::StandardButton StopYes(const QString& text) {
  return text.startsWith("An operation") ? QMessageBox::Yes : QMessageBox::Ok;
}
QMessageBox::StandardButton StopNo(const QString& text) {
  return text.startsWith("An operation") ? QMessageBox::No : QMessageBox::Ok;
}

// Operations under the sanitizers take a while.
bool ProcessUntil(const std::function<bool()>& done, int ms = 20000) { return ProcessEventsUntil(done, ms); }

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The window on the simulated board, a chip selected, an image to program and
// the board greeted: as a user finds it before pressing Program.
struct BoardWindow : MainWindowHarness {
  BoardWindow() : MainWindowHarness(Setenv()) {
    TProjFm& fm = *Fm;
    SelectShippedChip(*this, "16F84A");
    fm.Image.FRomData.clear();
    for (int a = 0; a < fm.Chip.FRomSize; ++a) fm.Image.FRomData.push_back((a * 37 + 5) & fm.Chip.FRomBlank);
    fm.Config.FFuse[1] = 0x3FF1;  // not erased: no question about the fuses
    fm.CreateCodeData();
    fm.FStartupPending = false;
    EXPECT_TRUE(fm.ActivateSerialPort(1));
    // A loaded test machine can stall longer than the watchdog's 1.4 s.
    fm.Timer1.SetInterval(1000);
    EXPECT_TRUE(ProcessUntil([&fm] { return !fm.Timer1.Enabled() && fm.Engine.Step() == TStep::Idle; }, 5000));
    ShowActive();
  }
  ~BoardWindow() {
    Fm->Serial1.SetActive(false);
    unsetenv("QUENZIL_COM1");
  }
  static TStringList Setenv() {
    setenv("QUENZIL_COM1", "sim", 1);
    return {};
  }
  // Runs act once, right after the first notification that finds ROM
  // programming under way: the user acts between two of the board's replies.
  void DuringRomProgramming(const std::function<void()>& act) {
    TProjFm& fm = *Fm;
    auto done = std::make_shared<bool>(false);
    fm.Serial1.OnRxData = [&fm, act, done] {
      fm.Serial1RxData();
      if (*done || fm.Engine.Step() != TStep::ProgramRomData) return;
      *done = true;
      act();
    };
  }
  bool BoardIdle() {
    return Fm->FSimulatedBoard->Look([](const TSimBoard& b) { return !b.VoltagesOn() && !b.InProgrammingMode(); });
  }
};

}  // namespace

// With the main window hidden behind the fly window, the message that ends a
// run and the window it closes over leave the program running.
TEST(WindowOperations, TheFlyWindowNeverEndsTheProgram) {
  BoardWindow h;
  QTest::keyClick(h.Window.get(), Qt::Key_F, Qt::ControlModifier);
  FlyWindow* fly = h.Window->Fly();
  ASSERT_TRUE(fly->isVisible());
  ASSERT_FALSE(h.Window->isVisible());
  // An attempt to end the program would first ask to stop the run: refused.
  TAnswerer answer(StopNo);
  bool endedByTest = false;
  QObject guard;
  QTimer::singleShot(0, &guard, [&] {
    QTest::mouseClick(fly->findChild<QPushButton*>("ProgButt"), Qt::LeftButton);
    ProcessUntil([&] { return Contains(answer.Texts, "Programming complete.") && h.Fm->Engine.Step() == TStep::Idle; });
    // Long enough for a quit that the last window's close would post.
    QTimer::singleShot(200, &guard, [&] {
      endedByTest = true;
      QApplication::exit(0);
    });
  });
  QApplication::exec();
  EXPECT_EQ(answer.Texts, std::vector<std::string>{"Programming complete."});
  EXPECT_TRUE(endedByTest) << "the program ended by itself";
  EXPECT_FALSE(h.Fm->FClosed);
  EXPECT_TRUE(fly->isVisible());
}

// The close button during a run asks first; Yes stops the run with the board
// reset and closes, No lets the run finish.
TEST(WindowOperations, CloseButtonDuringARunAsksAndStopsItCleanly) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "Yes" : "No");
    BoardWindow h;
    TAnswerer answer(stop ? StopYes : StopNo);
    h.DuringRomProgramming([&h] { h.Window->close(); });
    h.Window->Run([&h] { h.Fm->ProgButtClick(); });
    ASSERT_TRUE(ProcessUntil([&] {
      return h.Fm->FClosed || (Contains(answer.Texts, "Programming complete.") && h.Fm->Engine.Step() == TStep::Idle);
    }));
    ASSERT_FALSE(answer.Texts.empty());
    EXPECT_EQ(answer.Texts.front(), "An operation is running. Stop it and quit?");
    EXPECT_EQ(h.Fm->FClosed, stop);
    EXPECT_EQ(Contains(answer.Texts, "Programming complete."), !stop);
    EXPECT_TRUE(h.BoardIdle());
  }
}

// Esc works as the Cancel button while a run goes on, in the main window and
// in the fly window (where it does not close the window then).
TEST(WindowOperations, EscCancelsARunningOperation) {
  for (const bool fromFly : {false, true}) {
    SCOPED_TRACE(fromFly ? "fly window" : "main window");
    BoardWindow h;
    TAnswerer answer(Accept);
    QWidget* window = h.Window.get();
    if (fromFly) {
      h.Window->Run([&h] { h.Fm->FlyWindow1Click(); });
      window = h.Window->Fly();
    }
    h.DuringRomProgramming([window] { QTest::keyClick(window, Qt::Key_Escape); });
    h.Window->Run([&h] { h.Fm->ProgButtClick(); });
    ASSERT_TRUE(ProcessUntil([&] { return h.Fm->Engine.Step() == TStep::Idle && !h.Fm->Timer1.Enabled(); }));
    EXPECT_FALSE(Contains(answer.Texts, "Programming complete."));
    EXPECT_TRUE(h.BoardIdle());
    const size_t last = h.Fm->Image.FRomData.size() - 1;
    EXPECT_NE(h.Fm->FSimulatedBoard->Look([last](const TSimBoard& b) { return int(b.Chip.Rom[last]); }),
              h.Fm->Image.FRomData.back());
    EXPECT_TRUE(window->isVisible());
  }
}
