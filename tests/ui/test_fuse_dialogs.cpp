// The fuse editor and the value viewer on the real main window: layout, the
// user's choices reaching the words, the ID key filter, and screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "MainWindowHarness.h"
#include "config/FuseModel.h"

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

struct Setting {
  int Word;
  const char* Label;
  std::vector<std::pair<const char*, const char*>> Options;
};

// Puts a chip into the controller as selection and a load leave it.
void SetUpChip(TProjFm& fm, const char* name, int romBlank, std::vector<int> blank,
               const std::vector<Setting>& settings) {
  fm.Ctl.ChipSelect.Items = {name};
  fm.Ctl.ChipSelect.ItemIndex = 0;
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  fm.FRomBlank = romBlank;
  fm.FFuseCount = static_cast<int>(blank.size());
  for (int k = 1; k <= 7; ++k) fm.FFuseBlank[k] = k <= fm.FFuseCount ? blank[k - 1] : 0xFFFF;
  TFuseEditFM& f = fm.FuseEditFM;
  f.ResetFuseEdits();
  f.IDedit.MaxLength = romBlank == 0xFFFF ? 8 : 4;
  f.IDedit.Text = std::string(f.IDedit.MaxLength, 'F');
  f.IDedit.Visible = f.IDLabel.Visible = true;
  for (size_t i = 0; i < settings.size(); ++i) {
    TStringList items;
    for (auto [option, value] : settings[i].Options) items.push_back(FuseItemText(option, value));
    fm.FListFuse[i + 1] = settings[i].Word;
    f.FillSlot(static_cast<int>(i + 1), settings[i].Label, items);
  }
  for (int k = 1; k <= 7; ++k) fm.FFuse[k] = fm.FFuseBlank[k];
  fm.FRomData.assign(0x400, std::to_string(romBlank));
}

const std::vector<Setting> MidRange = {
    {1, "WDT", {{"Enabled", "3FFF"}, {"Disabled", "3FFB"}}},
    {1, "PWRTE", {{"Disabled", "3FFF"}, {"Enabled", "3FF7"}}},
    {1, "Oscillator", {{"RC", "3FFF"}, {"HS", "3FFE"}, {"XT", "3FFD"}, {"LP", "3FFC"}}},
    {1, "Code Protect", {{"Disabled", "3FFF"}, {"Enabled", "000F"}}},
};

// Runs the user's part once the modal dialog is up.
void WhenShown(MainWindowHarness& h, std::function<void(QDialog&)> user) {
  QTimer::singleShot(0, h.Window.get(), [&h, user] {
    auto* dialog = h.Window->findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    user(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

void Type(QWidget* widget, const QString& keys) {
  for (QChar c : keys) {
    int key = c == QChar(8) ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

void Click(QDialog& d, const char* name) {
  auto* b = d.findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  b->click();
}

void SaveScreenshot(QWidget& w, const char* file) {
  QPixmap picture = w.grab();
  EXPECT_FALSE(picture.isNull());
  QDir().mkpath(QUENZIL_SOURCE_DIR "/docs/screenshots");
  EXPECT_TRUE(picture.save(QString(QUENZIL_SOURCE_DIR "/docs/screenshots/") + file));
}

}  // namespace

TEST(FuseEditor, LaysOutTheSlotsAndSetsTheWordsOnOk) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SetUpChip(fm, "16F84A", 0x3FFF, {0x3FFF}, MidRange);
  fm.FuseEditFM.IDedit.Text = "A";
  WhenShown(h, [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "FUSE Edit");
    EXPECT_EQ(d.size(), QSize(602, 453));
    auto* cb1 = d.findChild<QComboBox*>("CB1");
    auto* cb2 = d.findChild<QComboBox*>("CB2");
    auto* cb3 = d.findChild<QComboBox*>("CB3");
    auto* label2 = d.findChild<QLabel*>("CBLabel2");
    ASSERT_TRUE(cb1 && cb2 && cb3 && label2);
    EXPECT_EQ(cb1->geometry(), QRect(166, 8, 130, 21));
    EXPECT_EQ(cb2->geometry(), QRect(446, 8, 130, 21));
    EXPECT_EQ(cb3->geometry().topLeft(), QPoint(166, 31));
    EXPECT_EQ(label2->geometry(), QRect(298, 8, 144, 21));
    EXPECT_TRUE(label2->alignment() & Qt::AlignRight);
    EXPECT_EQ(Text(label2->text()), "PWRTE");
    // Names only: the values stay out of sight.
    EXPECT_EQ(cb3->count(), 4);
    EXPECT_EQ(Text(cb3->itemText(2)), "XT");
    EXPECT_FALSE(cb3->isEditable());
    for (const char* hidden : {"CB5", "CB34", "BClabel31", "CBlabel34"})
      EXPECT_FALSE(d.findChild<QWidget*>(hidden)->isVisible()) << hidden;
    auto* id = d.findChild<QLineEdit*>("IDedit");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(Text(id->text()), "AFFF");
    EXPECT_EQ(id->maxLength(), 4);

    cb1->setCurrentIndex(1);
    cb3->setCurrentIndex(2);
    id->clear();
    Type(id, "1g2-");
    EXPECT_EQ(Text(id->text()), "12");
    SaveScreenshot(d, "fuse-editor-14bit.png");
    Click(d, "OKButt");
  });
  fm.FuseButtClick();
  EXPECT_EQ(fm.FFuse[1], 0x3FF9);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FF12");
}

TEST(FuseEditor, DefaultThenCancelKeepsTheWordsAndId) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SetUpChip(fm, "16F84A", 0x3FFF, {0x3FFF}, MidRange);
  fm.FFuse[1] = 0x3FF9;
  fm.FuseEditFM.IDedit.Text = "1234";
  fm.UpdateFuses1214();
  WhenShown(h, [](QDialog& d) {
    Click(d, "DefButt");
    EXPECT_EQ(d.findChild<QComboBox*>("CB1")->currentIndex(), 0);
    EXPECT_EQ(Text(d.findChild<QLineEdit*>("IDedit")->text()), "FFFF");
    Type(d.findChild<QLineEdit*>("IDedit"), "\b\bab");  // lower case arrives upper case
    EXPECT_EQ(Text(d.findChild<QLineEdit*>("IDedit")->text()), "FFAB");
    Click(d, "CancelButt");
  });
  fm.FuseButtClick();
  EXPECT_EQ(fm.FFuse[1], 0x3FF9);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "1234");
  EXPECT_EQ(fm.FuseEditFM.Slots[0].List.ItemIndex, 1);
  EXPECT_EQ(fm.FuseEditFM.Slots[2].List.ItemIndex, 2);
}

TEST(FuseEditor, EighteenFChipWithSevenWords) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SetUpChip(fm, "18F452", 0xFFFF, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
            {
                {1, "Oscillator", {{"RC", "F7FF"}, {"HS", "FAFF"}, {"XT", "F9FF"}, {"LP", "F8FF"}}},
                {1, "Osc Switch", {{"Disabled", "FFFF"}, {"Enabled", "DFFF"}}},
                {2, "Power Up Timer", {{"Disabled", "FFFF"}, {"Enabled", "FFFE"}}},
                {2, "Brown Out Detect", {{"Enabled", "FFFF"}, {"Disabled", "FFFD"}}},
                {2, "Watchdog Timer", {{"Enabled", "FFFF"}, {"Disabled", "FEFF"}}},
                {3, "CCP2 Mux", {{"RC1", "FFFF"}, {"RB3", "FEFF"}}},
                {4, "Low Voltage Program", {{"Enabled", "FFFF"}, {"Disabled", "FFFB"}}},
                {5, "Code Protect Boot", {{"Disabled", "FFFF"}, {"Enabled", "BFFF"}}},
                {6, "Write Protect Boot", {{"Disabled", "FFFF"}, {"Enabled", "BFFF"}}},
                {7, "Table Read Boot", {{"Disabled", "FFFF"}, {"Enabled", "BFFF"}}},
            });
  WhenShown(h, [](QDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("IDedit")->maxLength(), 8);
    EXPECT_TRUE(d.findChild<QComboBox*>("CB10")->isVisible());
    EXPECT_FALSE(d.findChild<QComboBox*>("CB11")->isVisible());
    d.findChild<QComboBox*>("CB5")->setCurrentIndex(1);
    SaveScreenshot(d, "fuse-editor-18f.png");
    Click(d, "OKButt");
  });
  fm.FuseButtClick();
  EXPECT_EQ(fm.FFuse[2], 0xFEFF);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FFFFFFFF");
}

TEST(FuseValueViewer, ShowsTheRowsTheCoreFormShows) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SetUpChip(fm, "16F628A", 0x3FFF, {0x3FFF, 0x3FFF}, MidRange);
  fm.FFuse[1] = 0x3F50;
  WhenShown(h, [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "Fuse Value(s)");
    EXPECT_EQ(d.size(), QSize(210, 164));
    EXPECT_EQ(Text(d.findChild<QLabel*>("Label1")->text()), "Fuse 1");
    EXPECT_EQ(Text(d.findChild<QLabel*>("FuseLabel1")->text()), "3F50");
    EXPECT_TRUE(d.findChild<QLabel*>("FuseLabel2")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("FuseLabel3")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("Label3")->isVisible());
    Click(d, "OKButt");
  });
  fm.FuseValue1Click();
  WhenShown(h, [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "CAL Value(s)");
    EXPECT_EQ(Text(d.findChild<QLabel*>("Label2")->text()), "CAL 2");
    EXPECT_EQ(Text(d.findChild<QLabel*>("FuseLabel1")->text()), "3FFF");
  });
  fm.ReadCalibrationWords1Click();
}
