// The erase and OSCAL dialogs drawn by the Qt front end: their controls, the
// choice and values reaching the core dialogs, the key filters, the panel
// locked while a Read runs, and screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "DialogDriver.h"
#include "MainWindowHarness.h"

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// Answers the next message box with this button, and tells its text.
void AnswerNextMessage(QMessageBox::StandardButton button, std::string* text) {
  QTimer::singleShot(50, [button, text] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        *text = Text(box->text());
        box->button(button)->click();
      }
  });
}

// Lets the event loop run for a while (timers included).
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

TEST(EraseDialog, OffersTheCheckFirstAndReturnsTheChoice) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "Erase");
    EXPECT_EQ(d.minimumSize(), d.maximumSize());  // fixed size
    auto* check = d.findChild<QRadioButton*>("Echeck");
    auto* chip = d.findChild<QRadioButton*>("Echip");
    ASSERT_TRUE(check && chip);
    EXPECT_EQ(Text(check->text()), "Erase Check");
    EXPECT_EQ(Text(chip->text()), "Erase Chip");
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(chip->isChecked());
    for (const char* name : {"OKButt", "CancelButt", "HelpButt"}) EXPECT_NE(d.findChild<QPushButton*>(name), nullptr);
    SaveScreenshot(d, "erase-dialog.png");
    chip->click();
    d.findChild<QPushButton*>("OKButt")->click();
  });
  EXPECT_EQ(h.View.ShowModal(fm.EraseFm), mrOk);
  EXPECT_TRUE(fm.EraseFm.Echip.Checked);
  EXPECT_FALSE(fm.EraseFm.Echeck.Checked);

  // Cancel leaves the choice as it was.
  fm.EraseFm.Echeck.Checked = true;
  fm.EraseFm.Echip.Checked = false;
  WhenShown(h.Window.get(), [](QDialog& d) {
    d.findChild<QRadioButton*>("Echip")->click();
    d.findChild<QPushButton*>("CancelButt")->click();
  });
  EXPECT_EQ(h.View.ShowModal(fm.EraseFm), mrCancel);
  EXPECT_TRUE(fm.EraseFm.Echeck.Checked);
}

TEST(OscCalDialog, ShowsTheImageValuesFiltersKeysAndChecksOnOk) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "12F675");
  fm.Image.FRomData.back() = 0x3460;
  fm.Config.FFuse[1] = 0x01FF;
  ASSERT_TRUE(fm.SetOscalFmValues(false));
  std::string invalid, question;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "OSCAL");
    EXPECT_EQ(Text(d.findChild<QLabel*>("Label1")->text()), "OSCAL Value");
    EXPECT_EQ(Text(d.findChild<QLabel*>("RetlwLab")->text()), "34");
    auto* osc = d.findChild<QLineEdit*>("OscEdit");
    auto* bandGap = d.findChild<QLineEdit*>("BGedit");
    ASSERT_TRUE(osc && bandGap);
    EXPECT_EQ(Text(osc->text()), "60");
    EXPECT_EQ(Text(bandGap->text()), "00");
    EXPECT_TRUE(bandGap->isVisible());
    EXPECT_EQ(osc->maxLength(), 2);
    EXPECT_EQ(Text(d.findChild<QPushButton*>("ReadButt")->toolTip()), "Read chip");
    osc->clear();
    Type(osc, "4g8");
    EXPECT_EQ(Text(osc->text()), "48");
    osc->setText("a");  // as a paste would bring it
    EXPECT_EQ(Text(osc->text()), "A");
    osc->clear();
    Type(osc, "4b");
    bandGap->clear();
    Type(bandGap, "21");
    EXPECT_EQ(Text(bandGap->text()), "1");
    AnswerNextMessage(QMessageBox::Ok, &invalid);
    d.findChild<QPushButton*>("OKbutt")->click();
    EXPECT_TRUE(d.isVisible());
    Type(bandGap, "0");
    SaveScreenshot(d, "oscal-dialog.png");
    AnswerNextMessage(QMessageBox::Yes, &question);
    d.findChild<QPushButton*>("OKbutt")->click();
  });
  EXPECT_EQ(h.View.ShowModal(fm.OscCalFm), mrOk);
  EXPECT_EQ(invalid, "Invalid BandGap value");
  EXPECT_EQ(question, "You are about to insert the calibration data into the HEX file.\n\nContinue?");
  EXPECT_EQ(fm.OscCalFm.OscEdit.Text, "4B");
  EXPECT_EQ(fm.OscCalFm.BGedit.Text, "10");
  ASSERT_TRUE(fm.SetCalibrationValues());
  EXPECT_EQ(fm.Image.FRomData.back(), 0x344B);
  EXPECT_EQ(fm.Config.FFuse[1], 0x21FF);
}

TEST(OscCalDialog, PanelLockedWhileAReadRunsAndFieldsFollowIt) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "12C508");
  fm.Image.FRomData.back() = 0x0C5A;
  ASSERT_TRUE(fm.SetOscalFmValues(false));
  bool lockedAndOpen = false;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    EXPECT_FALSE(d.findChild<QLineEdit*>("BGedit")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("BandGapLabel")->isVisible());
    auto* panel = d.findChild<QWidget*>("Panel1");
    ASSERT_NE(panel, nullptr);
    // A Read is under way: the operation owns the fields.
    fm.OscCalFm.Panel1Enabled = false;
    fm.OscCalFm.OscEdit.Text = "77";
    Wait(150);
    d.reject();
    lockedAndOpen = !panel->isEnabled() && d.isVisible() && Text(d.findChild<QLineEdit*>("OscEdit")->text()) == "77" &&
                    d.findChild<QPushButton*>("BitBtn1")->isEnabled();
    fm.OscCalFm.Panel1Enabled = true;
    Wait(150);
    EXPECT_TRUE(panel->isEnabled());
    d.findChild<QPushButton*>("CanButt")->click();
  });
  EXPECT_EQ(h.View.ShowModal(fm.OscCalFm), mrCancel);
  EXPECT_TRUE(lockedAndOpen);
}
