// The production bench in the window: the checksums and chip counts in the
// status bar, the fly window's count, and the Production dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "DialogDriver.h"
#include "MainWindowHarness.h"
#include "ui/FlyWindow.h"

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(ProductionWindow, StatusBarAndFlyWindowShowChecksumsAndCounts) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  // The client area keeps its size; the status bar lies below it.
  EXPECT_EQ(h.Window->centralWidget()->size(), QSize(632, 384));
  QLabel* checksum = h.Window->LabelFor(fm.Ctl.ChecksumLabel);
  QLabel* counts = h.Window->LabelFor(fm.Ctl.CountLabel);
  ASSERT_TRUE(checksum && counts);
  EXPECT_EQ(checksum->parentWidget(), h.Window->statusBar());
  EXPECT_EQ(counts->parentWidget(), h.Window->statusBar());
  fm.Ctl.ChecksumLabel.Caption = "Checksum 9A78  CRC-32 8E9E6AA1";
  fm.ShowChipCounts(4, 1);
  h.Window->Sync();
  EXPECT_EQ(Text(checksum->text()), "Checksum 9A78  CRC-32 8E9E6AA1");
  EXPECT_EQ(Text(counts->text()), "Done 4  Failed 1");
  auto* flyCount = h.Window->Fly()->findChild<QLabel*>("CountLabel");
  ASSERT_NE(flyCount, nullptr);
  EXPECT_EQ(Text(flyCount->text()), "Done 4  Failed 1");
  fm.EndAutoProgramDisplay();
  h.Window->Sync();
  EXPECT_TRUE(flyCount->isHidden());
  EXPECT_EQ(Text(h.Window->ActionFor(fm.Ctl.Production1)->text()), "P&roduction...");
}

TEST(ProductionWindow, DialogStaysOpenWithTheReasonUntilItsFieldsAreRight) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "Production");
    auto* serial = d.findChild<QCheckBox*>("SerialCheck");
    auto* series = d.findChild<QLineEdit*>("SeriesEdit");
    auto* address = d.findChild<QLineEdit*>("AddressEdit");
    auto* form = d.findChild<QComboBox*>("FormCombo");
    auto* log = d.findChild<QCheckBox*>("LogCheck");
    auto* logFile = d.findChild<QLineEdit*>("LogEdit");
    auto* error = d.findChild<QLabel*>("ErrorLabel");
    auto* ok = d.findChild<QPushButton*>("OKButt");
    ASSERT_TRUE(serial && series && address && form && log && logFile && error && ok);
    EXPECT_EQ(form->count(), 3);
    serial->setChecked(true);
    series->setText("1:0");
    ok->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Text(error->text()), "The serial number step must be at least 1");
    // The reason quotes what was typed, and shows it as typed.
    series->setText("<b>1</b>x");
    ok->click();
    EXPECT_EQ(Text(error->text()),
              "Invalid serial number \"<b>1</b>x\": give START or START:STEP, in decimal or as 0x hex");
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    series->setText("500:5");
    address->setText("0x20");
    form->setCurrentIndex(1);
    log->setChecked(true);
    logFile->setText("/tmp/bench.csv");
    SaveScreenshot(d, "production-dialog.png");
    ok->click();
    EXPECT_FALSE(d.isVisible());
  });
  h.Window->Run([&] { fm.Production1Click(); });
  EXPECT_TRUE(fm.Production.Serial);
  EXPECT_EQ(fm.Production.Series, "500:5");
  EXPECT_EQ(fm.Production.Address, "0x20");
  EXPECT_EQ(fm.Production.Form, TSerialForm::Word);
  EXPECT_TRUE(fm.Production.Log);
  EXPECT_EQ(fm.Production.LogFile, "/tmp/bench.csv");
}

// The log's chooser opens at home when no log is named, and a name typed
// without an extension becomes a .csv file.
TEST(ProductionWindow, LogChooserStartsAtHomeAndAddsTheExtension) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  const QString folder = QDir::homePath();
  QString opened;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    auto* logFile = d.findChild<QLineEdit*>("LogEdit");
    ASSERT_NE(logFile, nullptr);
    logFile->clear();
    WhenShown(&d, [&](QDialog& chooser) {
      auto* files = qobject_cast<QFileDialog*>(&chooser);
      ASSERT_NE(files, nullptr);
      opened = files->directory().absolutePath();
      files->selectFile(QString::fromStdString(h.Dir.Path) + "bench");
      chooser.accept();
    });
    d.findChild<QPushButton*>("BrowseButt")->click();
    EXPECT_EQ(Text(logFile->text()), h.Dir.Path + "bench.csv");
  });
  h.Window->Run([&] { fm.Production1Click(); });
  EXPECT_EQ(opened, folder);
}
