// The board filter, the chip selector and what selecting a chip sets.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppHarness.h"
#include "chipdb/SocketChoice.h"
#include "data/chipdb/ChipFixtures.h"

namespace {

// A controller with this chip file loaded for a board type, not yet started.
struct Loaded {
  // Holds the folder the chip file goes into and the fake view, so it has to exist before fm is
  // set from it.
  AppHarness h;
  TProjFm* fm = nullptr;
  // The board type is set before the load because the load filters the selector by it: the same
  // five chips give two entries on board 0 and four on board 1. The file has to be written before
  // the load too.
  Loaded(std::initializer_list<ChipDraft> chips, int boardType = 1) {
    h.Dir.Write("chipinfo.cid", ChipFileText(ChipFileLines(chips)));
    fm = &h.Create();
    fm->Engine.SetBoardType(boardType);
    // An ASSERT cannot stand here, as its bare return is not allowed in a constructor. A failed
    // load is therefore recorded and the test goes on.
    EXPECT_TRUE(fm->CheckAndLoadChipData());
  }
  // The index counts selector entries, not records of the file. The handler is called by hand
  // after the index is set, as a user's pick would do.
  TProjFm& Select(int index) {
    fm->Ctl.ChipSelect.ItemIndex = index;
    fm->ChipSelectChange();
    return *fm;
  }
};

// 16F628A is missing from both expected lists because Include=N hides a chip on each board. 12C508
// and 16C71 drop out on boards 0 and 5 only, and 16C71 does so without a FlashChip=N of its own
// here.
TEST(ChipFilter, BoardTypesZeroAndFiveAreOfferedFlashChipsOnly) {
  // The number before each text is the header line it replaces, counted from 0: 1 is INCLUDE and 4
  // is FLASHCHIP.
  const std::initializer_list<ChipDraft> chips = {Chip("16F84A"), Chip("12C508", {{4, "FlashChip=N"}}), Chip("16C71"),
                                                  Chip("16F628A", {{1, "Include=N"}}), Chip("16F877A")};
  for (int board = 0; board <= 5; ++board) {
    Loaded l(chips, board);
    TStringList expected = board == 0 || board == 5 ? TStringList{"16F84A", "16F877A"}
                                                    : TStringList{"16F84A", "12C508", "16C71", "16F877A"};
    EXPECT_EQ(l.fm->Ctl.ChipSelect.Items, expected) << "board " << board;
    // A fresh load selects nothing, so a chip's values are set only once an entry is picked.
    EXPECT_EQ(l.fm->Ctl.ChipSelect.ItemIndex, -1);
  }
}

// Three of five records are left out, one of them before the first entry kept, so entry numbers
// and record numbers differ. Each record has its own ROM size, which tells which one was read.
TEST(ChipFilter, SelectorEntryReadsItsOwnRecordAfterRemovals) {
  Loaded l({Chip("12C508", {{4, "FlashChip=N"}, {10, "ROMsize=200"}}), Chip("16F84A", {{10, "ROMsize=400"}}),
            Chip("16C71", {{10, "ROMsize=800"}}), Chip("16F628A", {{1, "INCLUDE=N"}, {10, "ROMsize=1000"}}),
            Chip("16F877A", {{10, "ROMsize=2000"}})},
           0);
  ASSERT_EQ(l.fm->Ctl.ChipSelect.Items, (TStringList{"16F84A", "16F877A"}));
  // Entry 1 is the fifth record, 16F877A. ROMsize is read as hexadecimal, so 2000 gives 0x2000;
  // reading the second record instead would give 0x400.
  EXPECT_EQ(l.Select(1).Chip.FRomSize, 0x2000);
  EXPECT_EQ(l.Select(0).Chip.FRomSize, 0x400);
}

// A chip list that fails to load again (after a change of board model)
// leaves nothing to pick whose name would read another record.
TEST(ChipSelector, FailedReloadLeavesNothingToPick) {
  // The empty text stands for a deleted file. The other one gets past CHIPNAME and fails at
  // INCLUDE, which takes Y or N, so the load fails once for want of data and once in the syntax
  // check.
  const char* const cases[] = {"", "CHIPNAME=16F84A\r\nINCLUDE=maybe\r\n"};
  for (const char* text : cases) {
    Loaded l({Chip("16F84A"), Chip("16F877A")});
    // Leaves index 1 set before the second load, so the -1 expected below has to come from the
    // failed load.
    l.Select(1);
    if (*text)
      l.h.Dir.Write("chipinfo.cid", text);
    else
      std::filesystem::remove(l.h.Dir.Path + "chipinfo.cid");
    EXPECT_FALSE(l.fm->CheckAndLoadChipData());
    EXPECT_TRUE(l.fm->Ctl.ChipSelect.Items.empty()) << text;
    EXPECT_EQ(l.fm->Ctl.ChipSelect.ItemIndex, -1);
  }
}

TEST(ChipSelector, NamesAreCutToEightCharactersAndEachSelectsItsRecord) {
  Loaded l({Chip("PIC16F84AX1", {{10, "ROMsize=100"}}), Chip("PIC16F84AX2", {{10, "ROMsize=200"}})});
  // Both names are cut to the same text, so the record can only be found by the entry's position,
  // not by its name.
  ASSERT_EQ(l.fm->Ctl.ChipSelect.Items, (TStringList{"PIC16F84", "PIC16F84"}));
  EXPECT_EQ(l.Select(1).Chip.FRomSize, 0x200);
  EXPECT_EQ(l.Select(0).Chip.FRomSize, 0x100);
}

TEST(ChipSelector, FindChipCBText) {
  Loaded l({Chip("16F628A"), Chip("16F84A"), Chip("18F4550ABC")});
  TProjFm& fm = *l.fm;
  // A leading PIC in the searched text is ignored, which leaves 16F84A, entry 1.
  EXPECT_EQ(fm.FindChipCBText("PIC16F84A"), 1);
  EXPECT_EQ(fm.FindChipCBText("16F84A"), 1);
  EXPECT_EQ(fm.FindChipCBText("16f84a"), -1);
  // The start of a name is not a match: 16F84 does not find 16F84A.
  EXPECT_EQ(fm.FindChipCBText("16F84"), -1);
  EXPECT_EQ(fm.FindChipCBText("18F4550ABC"), -1);  // the selector holds 8 characters
  EXPECT_EQ(fm.FindChipCBText("18F4550A"), 2);
}

// The blank word follows the core's width (0xFFFF, 0x3FFF, 0xFFF), except that BIT14_H has 0xFFF.
// The ID has 8 characters for the BIT16 cores and 4 for the others, and only BIT12_A hides it.
TEST(ChipSelection, CoreTypeTable) {
  struct Case {
    const char* core;
    bool calWord;
    int romBlank;
    int idLength;
    bool idVisible;
    bool oscal;
  } cases[] = {
      {"BIT16_C", true, 0xFFFF, 8, true, false},  {"BIT16_B", false, 0xFFFF, 8, true, false},
      {"BIT14_G", true, 0x3FFF, 4, true, true},   {"BIT12_A", true, 0xFFF, 4, false, true},
      {"BIT14_A", false, 0x3FFF, 4, true, false}, {"BIT14_F", true, 0x3FFF, 4, true, true},
      {"BIT12_B", true, 0xFFF, 4, true, false},   {"BIT14_H", true, 0xFFF, 4, true, true},
  };
  for (const Case& c : cases) {
    Loaded l({Chip("CHIP", {{9, std::string("CoreType=") + c.core}, {14, c.calWord ? "CALword=Y" : "CALword=N"}})});
    TProjFm& fm = l.Select(0);
    EXPECT_EQ(fm.Chip.FRomBlank, c.romBlank) << c.core;
    EXPECT_EQ(fm.FuseEditFM.IDedit.MaxLength, c.idLength) << c.core;
    EXPECT_EQ(fm.FuseEditFM.IDedit.Visible, c.idVisible) << c.core;
    EXPECT_EQ(fm.FuseEditFM.IDLabel.Visible, c.idVisible) << c.core;
    EXPECT_EQ(fm.Ctl.OscalButt.Enabled, c.oscal) << c.core;
    EXPECT_EQ(fm.Ctl.Oscal1.Enabled, c.oscal) << c.core;
  }
}

// Values in the chip file are matched without regard to case, as VPP2FASTVCC and VccFastVpp2 show.
// The name switches need the whole name: 16F737 sets 0x10, but 16F7370 does not.
TEST(ChipSelection, ProgramFlagsAndNameSwitches) {
  struct Case {
    ChipDraft chip;
    // A sum of bits. 16F57 has 0x08 from its fast power sequence alone, so the 0x0B of 12F675 is
    // that 0x08 plus 0x03 for its calibration word and band gap.
    int flags;
    // Set for 16F54 and 16F57, whose records say nothing about it, so it comes from the name.
    bool idAfterRom;
    bool fastPower;
    int powerSequence;
  } cases[] = {
      {Chip("16F84A"), 0x00, false, false, 1},
      {Chip("12F675", {{14, "CALword=Y"}, {15, "BandGap=Y"}, {5, "PowerSequence=VPP2FASTVCC"}}), 0x0B, false, true, 4},
      {Chip("18F452", {{9, "CoreType=BIT16_A"}, {12, "FUSEblank=FFFF FFFF FFFF FFFF FFFF FFFF FFFF"}}), 0x04, false,
       false, 1},
      {Chip("16F737"), 0x10, false, false, 1},
      {Chip("16F7370"), 0x00, false, false, 1},
      {Chip("16F54"), 0x00, true, false, 1},
      {Chip("16F57", {{5, "PowerSequence=VccFastVpp2"}}), 0x08, true, true, 2},
  };
  for (const Case& c : cases) {
    Loaded l({c.chip});
    TProjFm& fm = l.Select(0);
    EXPECT_EQ(fm.Chip.FProgramFlags, c.flags) << c.chip.Name;
    EXPECT_EQ(fm.Chip.FIdAfterRom, c.idAfterRom) << c.chip.Name;
    EXPECT_EQ(fm.Chip.FFastPower, c.fastPower) << c.chip.Name;
    EXPECT_EQ(fm.Chip.FPowerSequence, c.powerSequence) << c.chip.Name;
  }
}

TEST(ChipSelection, RecordFieldsAndFuseSlots) {
  // Each field gets a value of its own, so that a field read from the wrong header line shows.
  ChipDraft draft = Chip("16F88", {{2, "SocketImage=28WPIN"},
                                   {3, "EraseMode=3"},
                                   {4, "FlashChip=N"},
                                   {6, "ProgramDelay=-2"},
                                   {7, "ProgramTries=25"},
                                   {8, "OverProgram=3"},
                                   {11, "EEPROMsize=AB0100"},
                                   {12, "FUSEblank=3FFF 1FFC"},
                                   {13, "CPwarn=Y"},
                                   {17, "ChipID=0760"}});
  // Both lists depend on the two FUSEblank groups above: the syntax check refuses FUSE2, and a
  // value in two parts joined by &, for a chip with one fuse word.
  draft.Lists = {"LIST1 FUSE2 \"Fail-Safe\" \"On\"=3FFF \"Off\" = 3FFE", "LIST2 FUSE1 \"Both\" \"x\"=3FFF&3FFD"};
  Loaded l({draft});
  TProjFm& fm = l.Select(0);
  EXPECT_EQ(fm.Chip.FSocketImage, 4);
  EXPECT_EQ(fm.Chip.FEraseMode, 3);
  EXPECT_FALSE(fm.Chip.FFlashChip);
  EXPECT_EQ(fm.Chip.FProgramDelay, -2);
  EXPECT_EQ(fm.Chip.FProgramTries, 25);
  EXPECT_EQ(fm.Chip.FOverProgram, 3);
  // The first two digits are not part of the size: AB0100 leaves 0100, which is 0x100.
  EXPECT_EQ(fm.Chip.FEepromSize, 0x100);
  EXPECT_EQ(fm.Chip.FFuseCount, 2);
  // Fuse words are counted from 1 here, and those the record does not give, 3 to 7, hold 0xFFFF.
  EXPECT_EQ(fm.Chip.FFuseBlank[1], 0x3FFF);
  EXPECT_EQ(fm.Chip.FFuseBlank[2], 0x1FFC);
  for (int k = 3; k <= 7; ++k) EXPECT_EQ(fm.Chip.FFuseBlank[k], 0xFFFF);
  EXPECT_TRUE(fm.Chip.FCpWarn);
  EXPECT_EQ(fm.Chip.FChipId, 0x760);
  // The index is the LIST number and the value its FUSE number: LIST1 belongs to fuse word 2 and
  // LIST2 to word 1.
  EXPECT_EQ(fm.Chip.FListFuse[1], 2);
  EXPECT_EQ(fm.Chip.FListFuse[2], 1);

  // Slots count from 0 while LIST lines count from 1, so slot 0 shows LIST1.
  const TFuseSlot& s1 = fm.FuseEditFM.Slots[0];
  EXPECT_TRUE(s1.List.Visible);
  EXPECT_EQ(s1.Label.Caption, "Fail-Safe");
  // An item's text carries its value behind 40 spaces. The blanks around = in the second option
  // leave no trace.
  EXPECT_EQ(s1.List.Items, (TStringList{"On" + std::string(40, ' ') + "3FFF", "Off" + std::string(40, ' ') + "3FFE"}));
  // The first option is preset, although neither value equals fuse word 2's blank value, 0x1FFC.
  EXPECT_EQ(s1.List.ItemIndex, 0);
  EXPECT_EQ(fm.FuseEditFM.Slots[1].List.Items, (TStringList{"x" + std::string(40, ' ') + "3FFF&3FFD"}));
  EXPECT_FALSE(fm.FuseEditFM.Slots[2].List.Visible);
}

TEST(ChipSelection, OneFuseGroupLeavesTheOtherWordsAtFFFF) {
  Loaded l({Chip("18F452", {{12, "FUSEblank=1111 2222 3333 4444 5555 6666 7777"}}), Chip("16F84A")});
  // Fills all seven words first; without this step, stale values such as 0x2222 could not show up
  // in the check below.
  l.Select(0);
  TProjFm& fm = l.Select(1);
  EXPECT_EQ(fm.Chip.FFuseCount, 1);
  EXPECT_EQ(fm.Chip.FFuseBlank[1], 0x3FFF);
  for (int k = 2; k <= 7; ++k) EXPECT_EQ(fm.Chip.FFuseBlank[k], 0xFFFF) << k;
}

TEST(ChipSelection, ReselectionEmptiesTheSlotsOfThePreviousChip) {
  ChipDraft many = Chip("16F88");
  many.Lists = {"LIST1 FUSE1 \"A\" \"x\"=3FFF", "LIST2 FUSE1 \"B\" \"x\"=3FFF", "LIST3 FUSE1 \"C\" \"x\"=3FFF"};
  Loaded l({many, Chip("16F84A")});
  l.Select(0);
  TProjFm& fm = l.Select(1);
  EXPECT_TRUE(fm.FuseEditFM.Slots[0].List.Visible);
  EXPECT_FALSE(fm.FuseEditFM.Slots[1].List.Visible);
  // The slot is emptied as well as hidden, so no option of the previous chip stays behind in it.
  EXPECT_TRUE(fm.FuseEditFM.Slots[2].List.Items.empty());
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}

TEST(ChipSelection, IcspOnlyChipSwitchesIcspModeOn) {
  Loaded l({Chip("12F629", {{16, "ICSPonly=Y"}, {2, "SocketImage=8PIN"}}), Chip("16F84A")});
  TProjFm& fm = *l.fm;

  // During start-up: silently.
  l.Select(0);
  EXPECT_TRUE(l.h.View.Messages.empty());
  EXPECT_TRUE(fm.Ctl.ICSPMode1.Checked);
  EXPECT_EQ(fm.Ctl.ICSPLabel.Caption, "ICSP");
  // ICSP mode outranks the socket: the record asks for 8PIN, yet the wiring is shown.
  EXPECT_EQ(fm.Ctl.SocketPicture, "icsp");

  // Another chip turns it off again.
  fm.FStartupPending = false;
  l.Select(1);
  EXPECT_FALSE(fm.Ctl.ICSPMode1.Checked);
  EXPECT_EQ(fm.Ctl.ICSPLabel.Caption, "");
  EXPECT_EQ(fm.Ctl.SocketPicture, "pin18");

  // Outside start-up the user is told first.
  bool wasOffWhenTold = false;
  // Records the mode at the moment the message appears. The flag starts false, so it also fails
  // the test if no message comes.
  l.h.View.OnMessage = [&](const FakeView::Message&) { wasOffWhenTold = !fm.Ctl.ICSPMode1.Checked; };
  l.Select(0);
  EXPECT_EQ(l.h.View.Texts(), TStringList{"This chip requires ICSP Mode to be enabled."});
  EXPECT_EQ(l.h.View.Messages[0].Type, mtInformation);
  EXPECT_TRUE(wasOffWhenTold);
  EXPECT_TRUE(fm.Ctl.ICSPMode1.Checked);
}

// Neither record is given a CoreType, so the name alone has to switch the two items.
TEST(ChipSelection, DebugVectorItemsFollow18FNames) {
  Loaded l({Chip("18F452"), Chip("16F84A")});
  TProjFm& fm = l.Select(0);
  EXPECT_TRUE(fm.Ctl.ReadDebug.Enabled);
  EXPECT_TRUE(fm.Ctl.WriteDebug.Enabled);
  l.Select(1);
  EXPECT_FALSE(fm.Ctl.ReadDebug.Enabled);
  EXPECT_FALSE(fm.Ctl.WriteDebug.Enabled);
}

TEST(ChipSelection, NothingSelected) {
  Loaded l({Chip("16F84A")});
  TProjFm& fm = *l.fm;
  // A value that no load sets, to show that selecting nothing leaves the record alone.
  fm.Chip.FRomSize = 0x123;
  fm.SelectTheChip();
  EXPECT_EQ(fm.Chip.FRomSize, 0x123);  // the record keeps the last values
  EXPECT_FALSE(fm.IsChipSelected());
  // Only one message comes from the two calls above, so checking and selecting do not both
  // complain.
  EXPECT_EQ(l.h.View.Texts(), TStringList{"Please select a processor"});
  EXPECT_EQ(l.h.View.Messages[0].Type, mtInformation);
  fm.Ctl.ChipSelect.ItemIndex = 0;
  EXPECT_TRUE(fm.IsChipSelected());
  EXPECT_EQ(l.h.View.Messages.size(), 1u);
}

// ICSP mode and socket code 0 both lead to the wiring picture, which varies with boards 0 and 5.
// Codes 1 and 8 have one picture for board 1 and another for boards 0 and 2. An unknown code such
// as 6 gives an empty name.
TEST(SocketPicture, ChoiceBySocketCodeBoardAndIcspMode) {
  struct Case {
    int socket, board;
    bool icsp;
    const char* picture;
  } cases[] = {
      {1, 1, false, "pin811"},   {1, 2, false, "pin813"},    {8, 1, false, "pin1411"},   {8, 0, false, "pin1413"},
      {2, 1, false, "pin18"},    {2, 3, false, "pin18"},     {3, 4, false, "pin28n"},    {4, 1, false, "pin28w"},
      {5, 2, false, "pin40"},    {0, 0, false, "icspvorna"}, {0, 5, false, "icspharvo"}, {0, 1, false, "icsp"},
      {5, 0, true, "icspvorna"}, {5, 2, true, "icsp"},       {6, 1, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SocketPictureName(c.icsp, c.socket, c.board), c.picture) << c.socket << " " << c.board;
}

TEST(SocketPicture, FollowsSelectionIcspModeAndBoard) {
  Loaded l({Chip("12F675", {{2, "SocketImage=8PIN"}}), Chip("PIC16F917", {{2, "SocketImage=0PIN"}})});
  TProjFm& fm = *l.fm;
  fm.DrawTheSocket();
  EXPECT_EQ(fm.Ctl.SocketPicture, "sockets");
  l.Select(0);
  EXPECT_EQ(fm.Ctl.SocketPicture, "pin811");
  // Each click flips the mode and redraws, so the second one brings the socket back.
  fm.ICSPMode1Click();
  EXPECT_EQ(fm.Ctl.SocketPicture, "icsp");
  fm.ICSPMode1Click();
  EXPECT_EQ(fm.Ctl.SocketPicture, "pin811");
  fm.Engine.SetBoardType(3);
  // Called by hand after the board change, so that the picture is chosen anew for board 3.
  fm.DrawTheSocket();
  EXPECT_EQ(fm.Ctl.SocketPicture, "pin813");
  // A chip without a socket shows the ICSP wiring with ICSP mode off.
  l.Select(1);
  EXPECT_FALSE(fm.Ctl.ICSPMode1.Checked);
  EXPECT_EQ(fm.Ctl.SocketPicture, "icsp");
  fm.Ctl.ChipSelect.ItemIndex = -1;
  fm.DrawTheSocket();
  EXPECT_EQ(fm.Ctl.SocketPicture, "sockets");
}

}  // namespace

// The chip list saved without the selected chip: the memory view, the image
// and the title no longer show what belonged to it.
TEST(ChipSelection, AChipTakenOffTheListTakesItsLinesAlong) {
  AppHarness h;
  h.Dir.Write("chipinfo.cid", ChipFileText(ChipFileLines({Chip("16F84A"), Chip("16F628A")})));
  TProjFm& fm = h.Create();
  ASSERT_TRUE(fm.CheckAndLoadChipData());
  fm.Ctl.ChipSelect.ItemIndex = 0;
  fm.ChipSelectChange();
  // The record puts bytes 05 28 at address 0, low byte first, which is the word 0x2805. Its
  // checksum is D1, as 02 + 05 + 28 + D1 = 100 in hexadecimal.
  const std::string file = h.Dir.Write("A.HEX", ":020000000528D1\r\n:00000001FF\r\n");
  fm.Image.FHexFiles = {file};
  ASSERT_TRUE(fm.LoadMultipleHexFiles());
  // Without lines to begin with, the empty checks at the end would prove nothing.
  ASSERT_FALSE(fm.FCodeLines.empty());
  // Plays the user inside the modal editor: it picks cell 1, which the list below shows to be
  // 16F84A, and double-clicks to take it off.
  h.View.OnShowModal = [](TForm& form) {
    auto& e = static_cast<TEditFm&>(form);
    e.ChipGridSelectCell(1);
    e.ChipGridDblClick();
    return mrNone;
  };
  // Queued beforehand, because the editor and the question are both dealt with inside Edit1Click.
  h.View.Answers = {mrYes};
  fm.Edit1Click();
  ASSERT_EQ(fm.Ctl.ChipSelect.Items, TStringList{"16F628A"});
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, -1);
  EXPECT_TRUE(fm.FCodeLines.empty());
  EXPECT_TRUE(fm.Image.FRomData.empty());
  EXPECT_TRUE(fm.Image.FHexFiles.empty());
  EXPECT_EQ(fm.Ctl.Caption.find("A.HEX"), std::string::npos);
}
