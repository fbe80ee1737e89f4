// The code editor: its key rules and the "Edit HEX Code" command.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "SimBoardRig.h"
#include "app/TEditCodeFm.h"

namespace {

constexpr char kBackspace = 8, kEnter = 13, kEscape = 27;

// The user selects row 1 of a grid holding start, then types keys; each key
// passes the filter before the grid takes it.
std::string TypeInto(TEditCodeFm& e, bool rom, const std::string& start, const std::string& keys) {
  TCodeGrid& grid = rom ? e.ROMGrid : e.EEPROMGrid;
  if (grid.RowCount() < 2) grid.SetRowCount(2);
  grid.Cells(1, 1) = start;
  rom ? e.ROMGridSelectCell(1, 1) : e.EEPROMGridSelectCell(1, 1);
  for (char key : keys) {
    rom ? e.ROMGridKeyPress(key) : e.EEPROMGridKeyPress(key);
    grid.Type(key);
  }
  return grid.Cells(1, 1);
}

std::string Erase(int n) { return std::string(static_cast<size_t>(n), kBackspace); }

}  // namespace

// Each case: the cell it ends with, what the editor says, and whether the
// last key asked to close the editor.
TEST(CodeEditorKeys, CellsConfirmOnlyValuesTheCellCanHold) {
  struct Case {
    const char* What;
    bool Rom;
    int RomMax;
    const char* Start;
    std::string Keys;
    const char* Cell;
    const char* Told = "";
    bool Closes = false;
  };
  const Case cases[] = {
      {"14-bit: above the blank word refused", true, 0x3FFF, "1234", Erase(4) + "4000" + kEnter, "1234",
       "4000 is refused: a program word holds at most 3FFF."},
      {"14-bit: the blank word, typed in lower case", true, 0x3FFF, "1234", Erase(4) + "3fff" + kEnter, "3FFF"},
      {"14-bit: emptied is the blank word", true, 0x3FFF, "1234", Erase(4) + kEnter, "3FFF"},
      {"14-bit: short values get four digits", true, 0x3FFF, "1234", Erase(4) + "a" + kEnter, "000A"},
      {"a fifth digit is refused in words", true, 0x3FFF, "1234", std::string("5") + kEnter, "1234",
       "12345 is refused: a program word holds at most 3FFF."},
      {"leading zeros beyond the width are no harm", true, 0x3FFF, "1234", Erase(4) + "001234" + kEnter, "1234"},
      {"a seventh digit is dropped in words", true, 0x3FFF, "1234", Erase(4) + "0012345", "001234",
       "A cell takes at most 6 digits."},
      {"other keys are dropped", true, 0x3FFF, "1234", Erase(1) + "G-x ", "123"},
      {"Escape brings the text back", true, 0x3FFF, "1234", Erase(2) + "AB" + kEscape, "1234"},
      {"Escape after Enter keeps the value and closes", true, 0x3FFF, "1234", Erase(4) + "12" + kEnter + kEscape,
       "0012", "", true},
      {"Escape on an unchanged cell closes", true, 0x3FFF, "1234", std::string(1, kEscape), "1234", "", true},
      {"12-bit: FFF accepted with three digits", true, 0xFFF, "ABC", Erase(3) + "FFF" + kEnter, "FFF"},
      {"12-bit: 1000 refused", true, 0xFFF, "ABC", Erase(3) + "1000" + kEnter, "ABC",
       "1000 is refused: a program word holds at most FFF."},
      {"12-bit: short values get three digits", true, 0xFFF, "ABC", Erase(3) + "12" + kEnter, "012"},
      {"EEPROM: emptied is FF", false, 0x3FFF, "12", Erase(2) + kEnter, "FF"},
      {"EEPROM: 100 is refused, not cut to 10", false, 0x3FFF, "12", Erase(2) + "100" + kEnter, "12",
       "100 is refused: an EEPROM byte holds at most FF."},
      {"EEPROM: a third digit typed on is refused", false, 0x3FFF, "12", std::string("3") + kEnter, "12",
       "123 is refused: an EEPROM byte holds at most FF."},
      {"EEPROM: 0FF fits", false, 0x3FFF, "12", Erase(2) + "0FF" + kEnter, "FF"},
      {"EEPROM: one digit gets two", false, 0x3FFF, "12", Erase(2) + "7" + kEnter, "07"},
  };
  for (const Case& c : cases) {
    TEditCodeFm e;
    e.FRomMax = c.RomMax;
    EXPECT_EQ(TypeInto(e, c.Rom, c.Start, c.Keys), c.Cell) << c.What;
    EXPECT_EQ(e.Told, c.Told) << c.What;
    EXPECT_EQ(e.ModalResult, c.Closes ? mrCancel : mrNone) << c.What;
  }
  // A value no key could type (pasted, say) is refused all the same.
  TEditCodeFm e;
  TypeInto(e, false, "12", "");
  e.EEPROMGrid.Cells(1, 1) = "100";
  char enter = kEnter;
  e.EEPROMGridKeyPress(enter);
  EXPECT_EQ(e.EEPROMGrid.Cells(1, 1), "12");
}

TEST(CodeEditorKeys, AddressCellsCarryTheCharacterOfTheLowByte) {
  TEditCodeFm e;
  e.ROMGrid.SetRowCount(4);
  e.ROMGrid.Cells(1, 1) = "3F41";
  e.ROMGrid.Cells(1, 2) = "3FFF";
  e.ROMGrid.Cells(1, 3) = "XYZ";
  e.EEPROMGrid.SetRowCount(10);
  e.EEPROMGrid.Cells(1, 9) = "7E";
  e.FormActivate();
  EXPECT_EQ(e.ROMGrid.Cells(0, 1), "0000 [A]");
  EXPECT_EQ(e.ROMGrid.Cells(0, 2), "0001 [.]");
  EXPECT_EQ(e.ROMGrid.Cells(0, 3), "0002 [.]");
  EXPECT_EQ(e.EEPROMGrid.Cells(0, 9), "0008 [~]");
  EXPECT_EQ(e.ROMGrid.Row, -1);
  EXPECT_EQ(e.FEditRow, -1);
  // Enter renews the annotation of its row.
  TypeInto(e, true, "3F41", Erase(2) + "42" + kEnter);
  EXPECT_EQ(e.ROMGrid.Cells(0, 1), "0000 [B]");
}

namespace {

const char* const kAutoUpdateQuestion =
    "Auto File Update is enabled.\r\rAny ROM / EEPROM data you change will not be programmed because all\r"
    "file data will be reloaded at time of programming.\r\rDo you want to un-check this feature?";

// A started controller with a chip of rom words and eight EEPROM bytes, its
// image blank but for word 0.
struct EditApp : AppHarness {
  TProjFm& fm;
  explicit EditApp(int romBlank = 0x3FFF) : fm(Start()) {
    fm.Ctl.ChipSelect.Items = {"CHIP"};
    fm.Ctl.ChipSelect.ItemIndex = 0;
    fm.Chip.FRomSize = 16;
    fm.Chip.FEepromSize = 8;
    fm.Chip.FRomBlank = romBlank;
    fm.Chip.FCoreType = romBlank == 0xFFF ? 4 : 5;
    fm.Image.FRomData.assign(16, romBlank);
    fm.Image.FRomData[0] = 0x0F41 & romBlank;
    fm.Image.FEepromData.assign(8, 255);
    fm.Image.FDataChanged = false;
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    View.Messages.clear();
  }
  // The user's part in the editor.
  void Edit(const std::function<TModalResult(TEditCodeFm&)>& user) {
    View.OnShowModal = [user](TForm& form) { return user(dynamic_cast<TEditCodeFm&>(form)); };
  }
};

}  // namespace

TEST(EditHexCode, StartUpWritesTheHeadings) {
  EditApp a;
  const TEditCodeFm& e = a.fm.EditCodeFm;
  EXPECT_EQ(e.Caption, "Code Editor");
  EXPECT_EQ(e.ROMGrid.Cells(0, 0), "Address");
  EXPECT_EQ(e.ROMGrid.Cells(1, 0), "Code");
  EXPECT_EQ(e.EEPROMGrid.Cells(0, 0), "Address");
  EXPECT_EQ(e.EEPROMGrid.Cells(1, 0), "Data");
}

TEST(EditHexCode, NothingToEditAndTheAutoUpdateQuestion) {
  EditApp a;
  a.fm.Image.FRomData.clear();
  a.fm.Image.FEepromData.clear();
  a.fm.CodeImageDblClick();
  EXPECT_EQ(a.View.Texts(), TStringList{"Nothing to edit"});
  EXPECT_TRUE(a.View.ShownDialogs.empty());

  // Opening to look, and OK with nothing changed, ask nothing.
  for (TModalResult result : {mrCancel, mrOk}) {
    EditApp b;
    b.fm.Ctl.AutoUpdateFiles1.Checked = true;
    b.Edit([result](TEditCodeFm&) { return result; });
    b.fm.EditHEXCode1Click();
    EXPECT_TRUE(b.View.Messages.empty());
    EXPECT_EQ(b.View.ShownDialogs.size(), 1u);
    EXPECT_TRUE(b.fm.Ctl.AutoUpdateFiles1.Checked);
  }
  // An edit kept by OK is warned about; either answer keeps the edit.
  for (TModalResult answer : {mrNo, mrYes}) {
    EditApp b;
    b.fm.Ctl.AutoUpdateFiles1.Checked = true;
    b.Edit([](TEditCodeFm& e) {
      e.EEPROMGrid.Cells(1, 1) = "12";
      return mrOk;
    });
    b.View.Answers = {answer};
    b.fm.EditHEXCode1Click();
    ASSERT_EQ(b.View.Messages.size(), 1u);
    EXPECT_EQ(b.View.Messages[0].Text, kAutoUpdateQuestion);
    EXPECT_EQ(b.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(b.View.Messages[0].Buttons, mbYesNo);
    EXPECT_EQ(b.fm.Ctl.AutoUpdateFiles1.Checked, answer == mrNo);
    EXPECT_EQ(b.fm.Image.FEepromData[0], 18);
  }
}

namespace {

const char* const kDiscardQuestion = "Close the code editor and discard your changes?";

// Escape as the user presses it in the ROM grid, then the editor's close.
bool EscapeCloses(TEditCodeFm& e) {
  char key = kEscape;
  e.ROMGridKeyPress(key);
  e.ROMGrid.Type(key);
  return e.ModalResult == mrCancel && e.CloseQuery();
}

}  // namespace

// Escape closes the editor once no cell is being typed; with edits made it
// asks first, and No keeps the editor and the edits.
TEST(EditHexCode, EscapeClosesTheEditorAskingWhenThereAreEdits) {
  EditApp a;
  a.Edit([&](TEditCodeFm& e) {
    e.ROMGridSelectCell(1, 1);
    EXPECT_TRUE(EscapeCloses(e));  // nothing changed: no question
    EXPECT_TRUE(a.View.Messages.empty());
    e.ModalResult = mrNone;
    TypeInto(e, true, "0F41", Erase(4) + "12" + kEnter);
    a.View.Answers = {mrNo};
    EXPECT_FALSE(EscapeCloses(e));
    EXPECT_TRUE(a.View.Shown(kDiscardQuestion));
    EXPECT_EQ(e.ModalResult, mrNone);
    EXPECT_EQ(e.ROMGrid.Cells(1, 1), "0012");
    a.View.Answers = {mrYes};
    EXPECT_TRUE(EscapeCloses(e));
    return e.ModalResult;
  });
  a.fm.EditHEXCode1Click();
  EXPECT_EQ(a.View.Texts(), (TStringList{kDiscardQuestion, kDiscardQuestion}));
  EXPECT_EQ(a.fm.Image.FRomData[0], 0x0F41);
  EXPECT_FALSE(a.fm.Image.FDataChanged);
}

// OK with a cell typed but never confirmed that does not fit: the editor
// stays open and says which cell and why.
TEST(EditHexCode, OkRefusesInWordsACellThatDoesNotFit) {
  EditApp a;
  a.Edit([](TEditCodeFm& e) {
    e.EEPROMGrid.Cells(1, 3) = "100";
    e.SpeedButton1Click();
    EXPECT_FALSE(e.CloseQuery());
    EXPECT_EQ(e.ModalResult, mrNone);
    EXPECT_EQ(e.Told, "EEPROM 0002: 100 is refused: an EEPROM byte holds at most FF.");
    e.EEPROMGrid.Cells(1, 3) = "10";
    e.SpeedButton1Click();
    EXPECT_TRUE(e.CloseQuery());
    return e.ModalResult;
  });
  a.fm.EditHEXCode1Click();
  EXPECT_EQ(a.fm.Image.FEepromData[2], 16);
}

TEST(EditHexCode, OpensWithTheImageAndOkWritesTheEditsBack) {
  for (int blank : {0x3FFF, 0xFFF}) {
    EditApp a(blank);
    a.Edit([&](TEditCodeFm& e) {
      EXPECT_EQ(e.ROMGrid.RowCount(), 17);
      EXPECT_EQ(e.EEPROMGrid.RowCount(), 9);
      EXPECT_EQ(e.FRomMax, blank);
      EXPECT_EQ(e.ROMGrid.Cells(1, 1), blank == 0xFFF ? "F41" : "0F41");
      EXPECT_EQ(e.ROMGrid.Cells(0, 1), "0000 [A]");
      EXPECT_EQ(e.EEPROMGrid.Cells(1, 8), "FF");
      TypeInto(e, true, e.ROMGrid.Cells(1, 1), Erase(4) + "123" + kEnter);
      e.EEPROMGridSelectCell(1, 3);
      for (char key : Erase(2) + "5A" + kEnter) {
        e.EEPROMGridKeyPress(key);
        e.EEPROMGrid.Type(key);
      }
      return mrOk;
    });
    a.fm.EditHEXCode1Click();
    EXPECT_EQ(a.fm.Image.FRomData[0], 291);
    EXPECT_EQ(a.fm.Image.FEepromData[2], 90);
    EXPECT_EQ(a.fm.Image.FRomData[1], blank);
    EXPECT_TRUE(a.fm.Image.FDataChanged);
    ASSERT_GE(a.fm.FCodeLines.size(), 2u);
    EXPECT_EQ(a.fm.FCodeLines[1].substr(0, 10), blank == 0xFFF ? "0000:  123" : "0000: 0123");
    // The edit is guarded by the save question.
    a.View.Answers = {mrCancel};
    EXPECT_FALSE(a.fm.Close());
    EXPECT_TRUE(a.View.Shown("Data file has changed. Do you wish to save it?"));
  }
}

TEST(EditHexCode, CancelAndUnchangedOkLeaveTheImage) {
  for (TModalResult result : {mrCancel, mrOk}) {
    EditApp a;
    const TRomWords rom = a.fm.Image.FRomData;
    a.Edit([result](TEditCodeFm& e) {
      if (result == mrCancel) e.ROMGrid.Cells(1, 1) = "1111";
      return result;
    });
    a.fm.EditHEXCode1Click();
    EXPECT_EQ(a.fm.Image.FRomData, rom);
    EXPECT_FALSE(a.fm.Image.FDataChanged);
  }
}

// OK takes every cell under the Enter rule: a value typed and never confirmed
// that Enter would refuse does not reach the image.
TEST(EditHexCode, OkAppliesTheEnterRuleToUnconfirmedCells) {
  EditApp a;
  a.Edit([](TEditCodeFm& e) {
    e.ROMGrid.Cells(1, 1) = "4000";  // above the blank word
    e.ROMGrid.Cells(1, 2) = "";      // emptied: the blank word, as with Enter
    e.ROMGrid.Cells(1, 3) = "12";    // short but valid
    e.EEPROMGrid.Cells(1, 1) = "1FF";
    return mrOk;
  });
  a.fm.EditHEXCode1Click();
  EXPECT_EQ(a.fm.Image.FRomData[0], 0x0F41);
  EXPECT_EQ(a.fm.Image.FRomData[1], 16383);
  EXPECT_EQ(a.fm.Image.FRomData[2], 18);
  EXPECT_EQ(a.fm.Image.FEepromData[0], 255);
  EXPECT_TRUE(a.fm.Image.FDataChanged);
}

// While the editor is open, a board of another type greets (its reset button
// pressed, another board plugged in): the program takes that board's model and
// empties the image. OK then writes nothing into the image that is gone.
TEST(EditHexCode, OkAfterTheImageWasEmptiedMeanwhileWritesNothing) {
  SimBoardRig rig;
  TProjFm& fm = rig.Start();
  rig.Select(TestChip{"16F84A", 0x400, 0x40, 6, 0x3FFF, 0x0560});
  fm.Image.FRomData.assign(0x400, 16383);
  fm.Image.FEepromData.assign(0x40, 255);
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  rig.H.View.OnShowModal = [&](TForm& form) {
    auto& e = dynamic_cast<TEditCodeFm&>(form);
    e.ROMGrid.Cells(1, 0x400) = "1234";
    e.EEPROMGrid.Cells(1, 0x40) = "12";
    rig.Board([](TSimBoard& b) {
      b.BoardType = 3;
      b.SetDtr(!b.RunLevel);
      b.SetDtr(b.RunLevel);
    });
    rig.Settle();
    return mrOk;
  };
  fm.EditHEXCode1Click();
  EXPECT_EQ(fm.Engine.BoardType(), 3);
  EXPECT_TRUE(fm.Image.FRomData.empty());
  EXPECT_TRUE(fm.Image.FEepromData.empty());
  EXPECT_FALSE(fm.Image.FDataChanged);
  EXPECT_TRUE(fm.FCodeLines.empty());
}
