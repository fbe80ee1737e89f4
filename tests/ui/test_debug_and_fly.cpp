// The debug vector dialog, and the fly window while automatic programming
// waits for a chip: controls, the key filter, and screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "DialogDriver.h"
#include "MainWindowHarness.h"
#include "sim/SimulatedBoard.h"
#include "ui/FlyWindow.h"

namespace {

// Drives the debug vector dialog and the fly window on a real main window built by
// MainWindowHarness, then checks what reaches the controller. In the dialog tests a callback is
// queued with WhenShown before ShowModal, because ShowModal returns only once the dialog has
// closed. The fly window test has no modal dialog: it starts and cancels automatic programming
// through the controller and reads the widgets after each step.
std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(DebugDialog, TakesAHexAddressAndGivesTheVectorOnOk) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "DEBUG Vector");
    auto* label = d.findChild<QLabel*>("Label1");
    auto* edit = d.findChild<QLineEdit*>("DbEdit");
    ASSERT_TRUE(label && edit);
    EXPECT_EQ(Text(label->text()), "GOTO 0x");
    EXPECT_EQ(Text(edit->text()), "0000");
    EXPECT_EQ(edit->maxLength(), 4);
    for (const char* name : {"OKButt", "CancelButt", "HelpButt"}) EXPECT_NE(d.findChild<QPushButton*>(name), nullptr);
    EXPECT_EQ(Text(d.findChild<QPushButton*>("CancelButt")->text()), "Cancel");
    SaveScreenshot(d, "debug-vector.png");
    edit->clear();
    Type(edit, "2x0g-0");  // only hex digits stay
    EXPECT_EQ(Text(edit->text()), "200");
    edit->clear();
    Type(edit, "1fa");  // letters upper-cased
    EXPECT_EQ(Text(edit->text()), "1FA");
    d.findChild<QPushButton*>("OKButt")->click();
  });
  // Three typed digits come back padded to four after FormClose. The last two bytes of the display
  // are the address halved: 0x01FA / 2 = 0x00FD.
  EXPECT_EQ(h.View.ShowModal(fm.DebugFm), mrOk);
  fm.DebugFm.FormClose();
  EXPECT_EQ(fm.DebugFm.DbEdit.Text, "01FA");
  EXPECT_EQ(fm.DebugFm.DisplayText, "0x EF F0 00 FD");
}

TEST(DebugDialog, CancelStillHandsOverTheAddress) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  WhenShown(h.Window.get(), [](QDialog& d) {
    auto* edit = d.findChild<QLineEdit*>("DbEdit");
    edit->setText("ABC");
    d.findChild<QPushButton*>("CancelButt")->click();
  });
  // The text is copied to the controller's field on Cancel too. It stays at three digits here, as
  // FormClose is not called.
  EXPECT_EQ(h.View.ShowModal(fm.DebugFm), mrCancel);
  EXPECT_EQ(fm.DebugFm.DbEdit.Text, "ABC");
}

TEST(FlyWindow, ShowsTheWaitAndHidesItsButtonsDuringAutomaticProgramming) {
  setenv("QUENZIL_COM1", "sim:1", 1);
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  ASSERT_TRUE(fm.ActivateSerialPort(1));
  // With the socket empty the run stays in its waiting state, which is what the checks below need.
  fm.FSimulatedBoard->With([](TSimBoard& b) { b.RemoveChip(); });
  fm.Ctl.ChipSelect.Items = {"16F84A"};
  fm.Ctl.ChipSelect.ItemIndex = 0;
  fm.Image.FRomData = {1, 2};
  h.Window->Run([&] { fm.FlyWindow1Click(); });
  FlyWindow& fly = *h.Window->Fly();
  auto* prog = fly.findChild<QPushButton*>("ProgButt");
  auto* verf = fly.findChild<QPushButton*>("VerfButt");
  auto* status = fly.findChild<QLabel*>("StatusLabel");
  ASSERT_TRUE(prog && verf && status);
  EXPECT_TRUE(prog->isVisible());

  h.Window->Run([&] { fm.AutoProgramClick(); });
  // The status text arrives while events are processed, so the test pumps the event loop until it
  // appears.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Text(status->text()) == "Waiting for chip insertion..."; }));
  EXPECT_FALSE(prog->isVisible());
  EXPECT_FALSE(verf->isVisible());
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(Text(h.Window->LabelFor(fm.Ctl.AutoLabel)->text()), "Auto");
  SaveScreenshot(fly, "fly-window-auto-program.png");

  h.Window->Run([&] { fm.CanButtClick(); });
  EXPECT_TRUE(prog->isVisible());
  EXPECT_TRUE(verf->isVisible());
  EXPECT_FALSE(status->isVisible());
  EXPECT_EQ(Text(h.Window->LabelFor(fm.Ctl.AutoLabel)->text()), "");
  // The simulated port is closed before its environment variable goes, so later tests start
  // without either.
  fm.Serial1.SetActive(false);
  unsetenv("QUENZIL_COM1");
}
