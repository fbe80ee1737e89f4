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
#include <filesystem>
#include <fstream>
#include <functional>

#include "DialogDriver.h"
#include "MainWindowHarness.h"
#include "config/FuseModel.h"

namespace {

// Runs the fuse editor and the value viewer as modal dialogs over a real main window and checks
// the configuration words and ID they leave in the controller. Each test selects a chip, queues a
// callback with WhenShown, then calls the controller's click method, which blocks until the
// callback has dealt with the dialog. Checks inside the callback see the widgets, and checks after
// the call see the controller's state. The order matters: words and ID have to be set before the
// dialog opens, and the callback queued before the click.
std::string Text(const QString& s) { return s.toStdString(); }

// ASSERT_NE leaves only this helper, so after a missing button the calling callback carries on
// with its next line.
void Click(QDialog& d, const char* name) {
  auto* b = d.findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  b->click();
}

}  // namespace

TEST(FuseEditor, LaysOutTheSlotsAndSetsTheWordsOnOk) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  // A short stored ID is shown filled with F on the right, so A appears as AFFF.
  fm.FuseEditFM.IDedit.Text = "A";
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "FUSE Edit");
    EXPECT_EQ(d.size(), QSize(602, 453));
    auto* cb1 = d.findChild<QComboBox*>("CB1");
    auto* cb2 = d.findChild<QComboBox*>("CB2");
    auto* cb3 = d.findChild<QComboBox*>("CB3");
    auto* label2 = d.findChild<QLabel*>("CBLabel2");
    ASSERT_TRUE(cb1 && cb2 && cb3 && label2);
    EXPECT_EQ(cb1->geometry(), QRect(166, 8, 130, 21));
    EXPECT_EQ(cb2->geometry(), QRect(446, 8, 130, 21));
    // Slots fill two columns from left to right, 23 pixels a row: CB3 is back in the left column
    // at 8 + 23 = 31.
    EXPECT_EQ(cb3->geometry().topLeft(), QPoint(166, 31));
    EXPECT_EQ(label2->geometry(), QRect(298, 8, 144, 21));
    EXPECT_TRUE(label2->alignment() & Qt::AlignRight);
    EXPECT_EQ(Text(label2->text()), "WDTE");
    // Names only: the values stay out of sight.
    EXPECT_EQ(cb1->count(), 4);
    EXPECT_EQ(Text(cb1->itemText(2)), "XT");
    EXPECT_FALSE(cb1->isEditable());
    // Slots the chip does not use still have their widgets, only hidden. The lookup is by exact
    // object name, so the differing spellings here matter.
    for (const char* hidden : {"CB5", "CB34", "BClabel31", "CBlabel34"})
      EXPECT_FALSE(d.findChild<QWidget*>(hidden)->isVisible()) << hidden;
    auto* id = d.findChild<QLineEdit*>("IDedit");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->isVisible());
    EXPECT_EQ(Text(id->text()), "AFFF");
    EXPECT_EQ(id->maxLength(), 4);

    cb1->setCurrentIndex(2);  // XT
    cb2->setCurrentIndex(1);  // watchdog off
    id->clear();
    Type(id, "1g2-");
    EXPECT_EQ(Text(id->text()), "12");
    SaveScreenshot(d, "fuse-editor-14bit.png");
    Click(d, "OKButt");
  });
  fm.FuseButtClick();
  // The erased word 0x3FFF loses bit 1 for XT and bit 2 for the watchdog, which gives 0x3FF9. The
  // ID typed as 12 is stored filled with F on the left.
  EXPECT_EQ(fm.Config.FFuse[1], 0x3FF9);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FF12");
}

TEST(FuseEditor, DefaultThenCancelKeepsTheWordsAndId) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  fm.Config.FFuse[1] = 0x3FF9;
  fm.FuseEditFM.IDedit.Text = "1234";
  // Carries the word set above into the slots: 0x3FF9 selects entry 2 of the first list and entry
  // 1 of the second, the state that Cancel must bring back.
  fm.UpdateFuses();
  WhenShown(h.Window.get(), [](QDialog& d) {
    // Default resets the dialog's lists and ID at once, but the words are not touched until OK.
    Click(d, "DefButt");
    EXPECT_EQ(d.findChild<QComboBox*>("CB1")->currentIndex(), 0);
    auto* id = d.findChild<QLineEdit*>("IDedit");
    EXPECT_EQ(Text(id->text()), "FFFF");
    // The two backspaces take FFFF down to FF, and the filter then turns ab into AB.
    Type(id, "\b\bab");  // lower case arrives upper case
    EXPECT_EQ(Text(id->text()), "FFAB");
    Click(d, "CancelButt");
  });
  fm.FuseButtClick();
  EXPECT_EQ(fm.Config.FFuse[1], 0x3FF9);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "1234");
  // The controller counts slots from 0 and the widgets from 1, so Slots[0] belongs to CB1.
  EXPECT_EQ(fm.FuseEditFM.Slots[0].List.ItemIndex, 2);
  EXPECT_EQ(fm.FuseEditFM.Slots[1].List.ItemIndex, 1);
}

// A wheel turned over a setting, with or without the focus there, changes
// nothing: a setting changes only through its list.
TEST(FuseEditor, WheelChangesNoSetting) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  fm.Config.FFuse[1] = 0x3FF9;
  fm.UpdateFuses();
  WhenShown(h.Window.get(), [](QDialog& d) {
    auto* cb1 = d.findChild<QComboBox*>("CB1");
    auto* cb2 = d.findChild<QComboBox*>("CB2");
    ASSERT_TRUE(cb1 && cb2);
    // CB1 has no focus here. If it followed the wheel, one notch down would move it from entry 2
    // to 3 of its four.
    SendWheel(cb1, -120);
    cb2->setFocus(Qt::TabFocusReason);
    SendWheel(cb2, 120);
    SendWheel(cb2, -240);
    EXPECT_EQ(cb1->currentIndex(), 2);
    EXPECT_EQ(cb2->currentIndex(), 1);
    Click(d, "OKButt");
  });
  fm.FuseButtClick();
  EXPECT_EQ(fm.Config.FFuse[1], 0x3FF9);
  // Pressing OK with nothing altered must not mark the image as changed.
  EXPECT_FALSE(fm.Image.FDataChanged);
}

TEST(FuseEditor, EighteenFChipWithSevenWords) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "18F452");
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("IDedit")->maxLength(), 8);
    EXPECT_EQ(Text(d.findChild<QLineEdit*>("IDedit")->text()), "FFFFFFFF");
    EXPECT_TRUE(d.findChild<QComboBox*>("CB29")->isVisible());
    EXPECT_FALSE(d.findChild<QComboBox*>("CB30")->isVisible());
    // CB29 is an odd slot, so it sits in the left column, on row (29 - 1) / 2 = 14 counted from 0.
    EXPECT_EQ(d.findChild<QComboBox*>("CB29")->geometry().topLeft(), QPoint(166, 8 + 14 * 23));
    d.findChild<QComboBox*>("CB1")->setCurrentIndex(3);  // HS
    d.findChild<QComboBox*>("CB6")->setCurrentIndex(1);  // watchdog off
    SaveScreenshot(d, "fuse-editor-18f.png");
    Click(d, "OKButt");
  });
  fm.FuseButtClick();
  // HS is entry 3 of the list but stores 010 in the low three bits of the high byte, so 0x27
  // becomes 0x22. A list position is not the value written.
  EXPECT_EQ(fm.Config.FFuse[1], 0x2200);  // erased 2700 with HS
  // Turning the watchdog off clears bit 8 alone.
  EXPECT_EQ(fm.Config.FFuse[2], 0x0E0F);  // erased 0F0F with the watchdog off
  EXPECT_EQ(fm.Config.FFuse[3], 0x0100);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FFFFFFFF");
}

TEST(FuseValueViewer, ShowsTheRowsTheCoreFormShows) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  fm.Config.FFuse[1] = 0x3F50;
  // The fuse view shows the first word only, while the calibration view starts its rows at this
  // second one: its row 1 reads 3480.
  fm.Config.FFuse[2] = 0x3480;
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "Fuse Value(s)");
    EXPECT_EQ(d.size(), QSize(210, 164));
    EXPECT_EQ(Text(d.findChild<QLabel*>("Label1")->text()), "Fuse 1");
    EXPECT_EQ(Text(d.findChild<QLabel*>("FuseLabel1")->text()), "3F50");
    EXPECT_TRUE(d.findChild<QLabel*>("FuseLabel1")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("FuseLabel2")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("Label2")->isVisible());
    Click(d, "OKButt");
  });
  fm.FuseValue1Click();
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(Text(d.windowTitle()), "CAL Value(s)");
    EXPECT_EQ(Text(d.findChild<QLabel*>("Label2")->text()), "CAL 2");
    EXPECT_TRUE(d.findChild<QLabel*>("FuseLabel2")->isVisible());
    EXPECT_EQ(Text(d.findChild<QLabel*>("FuseLabel1")->text()), "3480");
  });
  fm.ReadCalibrationWords1Click();
}

TEST(FuseEditor, TwelveBitBaselineChipHasNoIdField) {
  MainWindowHarness h;
  SelectShippedChip(h, "12C508");
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_FALSE(d.findChild<QLineEdit*>("IDedit")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("IDLabel")->isVisible());
    EXPECT_EQ(Text(d.findChild<QLabel*>("CBLabel1")->text()), "OSC");
    Click(d, "OKButt");
  });
  h.Fm->FuseButtClick();
  // OK with no choice made leaves all twelve bits set.
  EXPECT_EQ(h.Fm->Config.FFuse[1], 0x0FFF);
}

// Labels come from the chip list, which anyone can edit: markup in them is
// shown as the characters it is made of, never rendered.
TEST(FuseEditor, ChipListLabelsAreShownAsPlainText) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  const std::string markup = "<b>WDTE</b><i>on</i>";
  std::ifstream shipped(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", std::ios::binary);
  std::string list((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  // The six characters replaced are the name and its two quotes. The new text has a tag between
  // quote and name, so the search cannot match it again and the loop ends.
  for (size_t at = list.find("\"WDTE\""); at != std::string::npos; at = list.find("\"WDTE\"", at + 1))
    list.replace(at, 6, "\"" + markup + "\"");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the list is loaded again.
  std::ofstream(h.Dir.Path + "chipinfo.cid", std::ios::binary) << list;
  ASSERT_TRUE(fm.CheckAndLoadChipData());
  fm.Ctl.ChipSelect.ItemIndex = fm.FindChipCBText("16F84A");
  fm.ChipSelectChange();
  // Changing the chip empties the image, so it is filled with blank words for the selected chip.
  fm.Image.FRomData.assign(fm.Chip.FRomSize, fm.Chip.FRomBlank);
  QString shown;
  int width = 0, needed = 0;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    // A plain test instead of an assertion, so that Cancel is still clicked when the label is
    // missing. The empty text then fails the comparison after the dialog has closed.
    if (auto* label = d.findChild<QLabel*>("CBLabel2")) {
      shown = label->text();
      width = label->sizeHint().width();
      needed = label->fontMetrics().horizontalAdvance(shown);
    }
    Click(d, "CancelButt");
  });
  fm.FuseButtClick();
  EXPECT_EQ(Text(shown), markup);
  // As wide as the characters themselves: the tags were not taken as markup.
  EXPECT_GE(width, needed);
  // The value viewer's names and values are shown the same way.
  std::vector<std::string> rendered;
  WhenShown(h.Window.get(), [&](QDialog& d) {
    for (QLabel* label : d.findChildren<QLabel*>())
      if (label->textFormat() != Qt::PlainText) rendered.push_back(Text(label->objectName()));
    Click(d, "OKButt");
  });
  fm.FuseValue1Click();
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(rendered.empty()) << rendered.front();
}
