// The port dialog on the real main window: its controls, the key filter,
// the refusal of an empty entry, and the list of what each number opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DialogDriver.h"
#include "MainWindowHarness.h"

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

TEST(PortDialog, ShowsTheMapFiltersKeysAndOpensTheChosenPort) {
  setenv("QUENZIL_COM2", "sim", 1);
  setenv("QUENZIL_COM3", "/dev/quenzil-test-tty", 1);
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  fm.Serial1.SetNotifyErrors(neNone);
  bool shown = false;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    shown = true;
    EXPECT_EQ(Text(d.windowTitle()), "Serial Port Change");
    EXPECT_EQ(Text(d.findChild<QLabel*>("PortLabel")->text()), "Enter Port Value");
    auto* edit = d.findChild<QLineEdit*>("PortEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 1);
    EXPECT_EQ(Text(edit->text()), "1");
    const std::string map = Text(d.findChild<QLabel*>("PortMap")->text());
    EXPECT_NE(map.find("COM 2: sim"), std::string::npos) << map;
    EXPECT_NE(map.find("COM 3: /dev/quenzil-test-tty"), std::string::npos) << map;
    edit->clear();
    Type(edit, "a-3");
    EXPECT_EQ(Text(edit->text()), "3");
    ASSERT_NE(d.findChild<QPushButton*>("BitBtn2"), nullptr);
    d.findChild<QPushButton*>("BitBtn1")->click();
  });
  // The activation's own message follows: answer it.
  {
    TMessageBoxAnswerer answer;
    fm.Port1Click();
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(fm.Serial1.Port(), 3);
  EXPECT_FALSE(fm.Serial1.Active());
  EXPECT_EQ(fm.Ctl.ComLabel.Caption, "COM x");
  EXPECT_EQ(fm.PortFm.PortEdit.Text, "3");
  unsetenv("QUENZIL_COM2");
  unsetenv("QUENZIL_COM3");
}

TEST(PortDialog, EmptyEntryIsRefusedAndTheDialogStaysOpen) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  bool stillOpen = false;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    d.findChild<QLineEdit*>("PortEdit")->clear();
    QTimer::singleShot(100, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          EXPECT_EQ(Text(box->text()), "Invalid port value");
          box->accept();
        }
    });
    d.findChild<QPushButton*>("BitBtn1")->click();
    stillOpen = d.isVisible();
  });
  fm.Port1Click();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(fm.Serial1.Port(), 1);
}

}  // namespace

// Escape closes the dialog from the port field too, as Cancel does.
TEST(PortDialog, EscapeClosesIt) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  bool closed = false;
  WhenShown(h.Window.get(), [&closed](QDialog& d) {
    auto* edit = d.findChild<QLineEdit*>("PortEdit");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    closed = !d.isVisible();
  });
  fm.Port1Click();
  EXPECT_TRUE(closed);
  EXPECT_EQ(fm.PortFm.ModalResult, mrCancel);
}
