// The code editor dialog on the real main window: it opens with the image's
// values, an edit confirmed with Enter reaches the memory view after OK, and
// Cancel changes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "DialogDriver.h"
#include "MainWindowHarness.h"

namespace {

// A 14-bit chip of 1024 words and 64 EEPROM bytes, its image blank but for
// word 0 (0x3F41, "A").
struct EditorWindow : MainWindowHarness {
  EditorWindow() {
    TProjFm& fm = *Fm;
    fm.FStartupPending = false;
    fm.EditCodeFm.WriteHeadings();
    fm.Ctl.ChipSelect.Items = {"16F84A"};
    fm.Ctl.ChipSelect.ItemIndex = 0;
    fm.Chip.FRomSize = 1024;
    fm.Chip.FEepromSize = 64;
    fm.Chip.FRomBlank = 0x3FFF;
    fm.Chip.FCoreType = 5;
    fm.Image.FRomData.assign(1024, 16383);
    fm.Image.FRomData[0] = 0x3F41;
    fm.Image.FEepromData.assign(64, 255);
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    fm.CreateCodeData();
    Window->Sync();
  }
  void Open() {
    Window->Run([this] { Fm->EditHEXCode1Click(); });
  }
};

QString Cell(QTableView* grid, int row, int col) { return grid->model()->index(row, col).data().toString(); }

// Answers the next question the editor asks with button.
void Answer(QDialog& editor, QMessageBox::StandardButton button) {
  WhenShown(&editor, [button](QDialog& box) {
    auto* question = qobject_cast<QMessageBox*>(&box);
    ASSERT_NE(question, nullptr);
    question->button(button)->click();
  });
}

}  // namespace

TEST(CodeEditorDialog, OpensWithTheImageAndOkWritesAnEditBack) {
  EditorWindow h;
  WhenShown(h.Window.get(), [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Code Editor");
    auto* rom = d.findChild<QTableView*>("ROMGrid");
    auto* eeprom = d.findChild<QTableView*>("EEPROMGrid");
    ASSERT_NE(rom, nullptr);
    ASSERT_NE(eeprom, nullptr);
    EXPECT_EQ(rom->model()->rowCount(), 1024);
    EXPECT_EQ(eeprom->model()->rowCount(), 64);
    EXPECT_EQ(rom->model()->headerData(1, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(eeprom->model()->headerData(1, Qt::Horizontal).toString(), "Data");
    EXPECT_EQ(Cell(rom, 0, 0), "0000 [A]");
    EXPECT_EQ(Cell(rom, 0, 1), "3F41");
    EXPECT_EQ(Cell(eeprom, 63, 1), "FF");
    EXPECT_EQ(rom->rowHeight(0), 18);
    QDir().mkpath(QUENZIL_SOURCE_DIR "/docs/screenshots");
    EXPECT_TRUE(d.grab().save(QUENZIL_SOURCE_DIR "/docs/screenshots/code-editor.png"));

    rom->setFocus();
    rom->setCurrentIndex(rom->model()->index(0, 1));
    Type(rom, "\b\b\b\b12g34");  // the fifth digit and the g are dropped
    EXPECT_EQ(Cell(rom, 0, 1), "1234");
    QTest::keyClick(rom, Qt::Key_Return);
    EXPECT_EQ(Cell(rom, 0, 0), "0000 [4]");
    EXPECT_TRUE(d.isVisible()) << "Enter confirms the cell, not the dialog";
    d.findChild<QPushButton*>("SpeedButton1")->click();
  });
  h.Open();
  EXPECT_EQ(h.Fm->Image.FRomData[0], 0x1234);
  EXPECT_TRUE(h.Fm->Image.FDataChanged);
  EXPECT_EQ(h.Fm->FCodeLines[1].substr(0, 10), "0000: 1234");
}

TEST(CodeEditorDialog, EscapeUndoesACellAndCancelChangesNothing) {
  EditorWindow h;
  WhenShown(h.Window.get(), [](QDialog& d) {
    auto* eeprom = d.findChild<QTableView*>("EEPROMGrid");
    eeprom->setFocus();
    eeprom->setCurrentIndex(eeprom->model()->index(2, 1));
    Type(eeprom, "\b\b5");
    EXPECT_EQ(Cell(eeprom, 2, 1), "5");
    QTest::keyClick(eeprom, Qt::Key_Escape);
    EXPECT_EQ(Cell(eeprom, 2, 1), "FF");
    EXPECT_TRUE(d.isVisible()) << "Escape undoes the cell, not the dialog";
    Type(eeprom, "\b\b12");
    Answer(d, QMessageBox::Yes);  // throw the edit away
    d.findChild<QPushButton*>("SpeedButton2")->click();
  });
  h.Open();
  EXPECT_EQ(h.Fm->Image.FEepromData[2], 255);
  EXPECT_FALSE(h.Fm->Image.FDataChanged);
}

namespace {

// A click on a cell, as the user makes it.
void ClickCell(QTableView* grid, int row, bool twice = false) {
  const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  if (twice) QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QString Refused(QDialog& d) { return d.findChild<QLabel*>("RefusedLabel")->text(); }

}  // namespace

// Typing on a selected cell replaces its value, after a click or a double
// click, as in any grid editor; Enter refuses a value out of range and says
// why.
TEST(CodeEditorDialog, TypingReplacesTheSelectedCellAndARefusalIsSaid) {
  EditorWindow h;
  WhenShown(h.Window.get(), [](QDialog& d) {
    auto* rom = d.findChild<QTableView*>("ROMGrid");
    auto* eeprom = d.findChild<QTableView*>("EEPROMGrid");
    rom->setFocus();
    ClickCell(rom, 1);
    QTest::keyClicks(rom, "3456");
    EXPECT_EQ(Cell(rom, 1, 1), "3456");
    QTest::keyClick(rom, Qt::Key_Return);
    EXPECT_EQ(Cell(rom, 1, 0), "0001 [V]");

    // Half typed, then a double click on the same cell starts it afresh.
    ClickCell(rom, 2);
    QTest::keyClicks(rom, "9");
    ClickCell(rom, 2, true);
    QTest::keyClicks(rom, "12");
    QTest::keyClick(rom, Qt::Key_Return);
    EXPECT_EQ(Cell(rom, 2, 1), "0012");
    EXPECT_TRUE(Refused(d).isEmpty());

    ClickCell(rom, 3);
    QTest::keyClicks(rom, "FFFF");
    QTest::keyClick(rom, Qt::Key_Return);
    EXPECT_EQ(Cell(rom, 3, 1), "3FFF");
    EXPECT_EQ(Refused(d), "FFFF is refused: a program word holds at most 3FFF.");
    ClickCell(rom, 4);
    EXPECT_TRUE(Refused(d).isEmpty());

    eeprom->setFocus();
    ClickCell(eeprom, 0);
    QTest::keyClicks(eeprom, "7");
    QTest::keyClick(eeprom, Qt::Key_Return);
    EXPECT_EQ(Cell(eeprom, 0, 1), "07");
    d.findChild<QPushButton*>("SpeedButton1")->click();
  });
  h.Open();
  EXPECT_EQ(h.Fm->Image.FRomData[1], 0x3456);
  EXPECT_EQ(h.Fm->Image.FRomData[2], 0x12);
  EXPECT_EQ(h.Fm->Image.FRomData[3], 0x3FFF);
  EXPECT_EQ(h.Fm->Image.FEepromData[0], 7);
}

// Enter confirms for good: Escape then closes the editor, and with edits made
// it asks first. A value that does not fit is refused in words.
TEST(CodeEditorDialog, EscapeKeepsAConfirmedValueAndClosesTheEditor) {
  EditorWindow h;
  bool closed = false;
  WhenShown(h.Window.get(), [&closed](QDialog& d) {
    auto* rom = d.findChild<QTableView*>("ROMGrid");
    auto* eeprom = d.findChild<QTableView*>("EEPROMGrid");
    eeprom->setFocus();
    ClickCell(eeprom, 0);
    QTest::keyClicks(eeprom, "100");
    QTest::keyClick(eeprom, Qt::Key_Return);
    EXPECT_EQ(Cell(eeprom, 0, 1), "FF");
    EXPECT_EQ(Refused(d), "100 is refused: an EEPROM byte holds at most FF.");

    rom->setFocus();
    ClickCell(rom, 0);
    QTest::keyClicks(rom, "12");
    QTest::keyClick(rom, Qt::Key_Return);
    Answer(d, QMessageBox::No);
    QTest::keyClick(rom, Qt::Key_Escape);
    EXPECT_EQ(Cell(rom, 0, 1), "0012") << "Escape after Enter keeps the value";
    EXPECT_TRUE(d.isVisible()) << "No to the question keeps the editor";
    Answer(d, QMessageBox::Yes);
    QTest::keyClick(rom, Qt::Key_Escape);
    closed = !d.isVisible();
  });
  h.Open();
  EXPECT_TRUE(closed);
  EXPECT_EQ(h.Fm->Image.FRomData[0], 0x3F41);

  // Nothing changed: Escape closes at once.
  WhenShown(h.Window.get(), [&closed](QDialog& d) {
    auto* rom = d.findChild<QTableView*>("ROMGrid");
    rom->setFocus();
    QTest::keyClick(rom, Qt::Key_Escape);
    closed = !d.isVisible();
  });
  h.Open();
  EXPECT_TRUE(closed);
}
