// The memory view's lines, the sixteen rows it paints, and scrolling.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "SimBoardRig.h"
#include "app/TEditCodeFm.h"
#include "image/CodeLines.h"

TEST(CodeLines, FourteenBitChipWithEeprom) {
  TStringList lines = BuildCodeLines(TRomWords(1024, 16383), TEepromBytes(128, 255), false, false);
  ASSERT_EQ(lines.size(), 147u);
  EXPECT_EQ(lines[0], "ROM DATA");
  EXPECT_EQ(lines[1], "0000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF    ........");
  EXPECT_EQ(lines[2].substr(0, 6), "0008: ");
  EXPECT_EQ(lines[129], "");
  EXPECT_EQ(lines[130], "EEPROM DATA");
  EXPECT_EQ(lines[132], "0008:   FF   FF   FF   FF   FF   FF   FF   FF    ........");
  EXPECT_EQ(lines[1].size(), 57u);
  EXPECT_EQ(lines[132].size(), 57u);
}

TEST(CodeLines, WordFormsAndCharacters) {
  // 12-bit cores show three digits; 16-bit cores step by 16 bytes.
  TStringList twelve = BuildCodeLines({2748, 65, 0, 0, 0, 0, 0, 0}, {}, true, false);
  EXPECT_EQ(twelve[1], "0000:  ABC  041  000  000  000  000  000  000    .A......");
  TStringList sixteen = BuildCodeLines(TRomWords(16, 16193), {}, false, true);
  EXPECT_EQ(sixteen[2].substr(0, 6), "0010: ");
  EXPECT_EQ(sixteen[1].substr(49), "AAAAAAAA");
  TStringList chars = BuildCodeLines({128, 31, 32, 127, 126, 255, 65, 97}, {}, false, false);
  EXPECT_EQ(chars[1].substr(49), ".. \x7F~.Aa");
}

TEST(CodeLines, OnlyWholeGroupsAndHeadings) {
  EXPECT_TRUE(BuildCodeLines({}, {}, false, false).empty());
  TStringList eepromOnly = BuildCodeLines({}, TEepromBytes(11, 65), false, false);
  ASSERT_EQ(eepromOnly.size(), 3u);
  EXPECT_EQ(eepromOnly[0], "");
  EXPECT_EQ(eepromOnly[1], "EEPROM DATA");
  EXPECT_EQ(eepromOnly[2], "0000:   41   41   41   41   41   41   41   41    AAAAAAAA");
}

TEST(CodePicture, RowsColoursAndPositions) {
  EXPECT_FALSE(BuildCodePicture({}, 0).Gutter);
  EXPECT_TRUE(BuildCodePicture({}, 0).Texts.empty());

  TStringList lines = BuildCodeLines(TRomWords(16, 0), TEepromBytes(8, 0), false, false);
  TCodePicture picture = BuildCodePicture(lines, 0);
  EXPECT_TRUE(picture.Gutter);
  // Heading: one red text at x 56.
  ASSERT_EQ(picture.Texts[0].X, 56);
  EXPECT_EQ(picture.Texts[0].Y, 5);
  EXPECT_EQ(picture.Texts[0].Colour, kCodeRed);
  EXPECT_EQ(picture.Texts[0].Text.substr(0, 8), "ROM DATA");
  // Data: the address on silver at x 0, the rest on white at x 48.
  EXPECT_EQ(picture.Texts[1].Text, " 0000:");
  EXPECT_EQ(picture.Texts[1].Background, kCodeSilver);
  EXPECT_EQ(picture.Texts[1].Y, 19);
  EXPECT_EQ(picture.Texts[2].X, 48);
  EXPECT_EQ(picture.Texts[2].Text.size(), 52u);
  // The "EEPROM DATA" heading is red too; rows past the end are blank.
  EXPECT_EQ(picture.Texts[7].Colour, kCodeRed);
  EXPECT_EQ(picture.Texts[7].Y, 5 + 14 * 4);
  EXPECT_EQ(picture.Texts.back().Text, std::string(52, ' '));
  EXPECT_EQ(picture.Texts.back().Y, 5 + 14 * 15);
}

TEST(MemoryView, CreateCodeDataSetsTheScrollRange) {
  AppHarness h;
  TProjFm& fm = h.Start();
  fm.Chip.FRomBlank = 0x3FFF;
  fm.Image.FRomData = TRomWords(1024, 16383);
  fm.Image.FEepromData = TEepromBytes(128, 255);
  fm.Ctl.CodeScroll.Position = 9;
  fm.CreateCodeData();
  EXPECT_EQ(fm.FCodeLines.size(), 147u);
  EXPECT_EQ(fm.Ctl.CodeScroll.Max, 131);
  EXPECT_EQ(fm.Ctl.CodeScroll.Position, 0);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");

  fm.Image.FRomData.clear();
  fm.Image.FEepromData.clear();
  fm.CreateCodeData();
  EXPECT_TRUE(fm.FCodeLines.empty());
  EXPECT_EQ(fm.Ctl.CodeScroll.Max, 0);
}

// The front end passes the wheel while the pointer is over the view or its
// scroll bar, whichever control has the keyboard.
TEST(MemoryView, WheelScrollsOneLinePerEventWithinTheRange) {
  AppHarness h;
  TProjFm& fm = h.Start();
  fm.Image.FRomData = TRomWords(200, 0);
  fm.CreateCodeData();  // 26 lines: maximum 10
  ASSERT_EQ(fm.Ctl.CodeScroll.Max, 10);
  fm.FormMouseWheel(-360);
  fm.FormMouseWheel(-1);
  EXPECT_EQ(fm.Ctl.CodeScroll.Position, 2);
  fm.FormMouseWheel(120);
  fm.FormMouseWheel(0);
  fm.FormMouseWheel(5);
  EXPECT_EQ(fm.Ctl.CodeScroll.Position, 0);
  for (int i = 0; i < 20; ++i) fm.FormMouseWheel(-120);
  EXPECT_EQ(fm.Ctl.CodeScroll.Position, 10);
}

// A double click opens the code editor, but not while an operation uses the
// image: the menus are locked then, and so is the view.
TEST(MemoryView, DoubleClickOpensTheEditorOnlyBetweenOperations) {
  SimBoardRig rig;
  TProjFm& fm = rig.Start();
  rig.Select(TestChip{"16F84A", 0x400, 0x40, 6, 0x3FFF, 0x0560});
  fm.Image.FRomData = TRomWords(0x400, 16383);
  fm.Image.FEepromData = TEepromBytes(0x40, 255);
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  fm.CreateCodeData();
  int opened = 0;
  rig.H.View.OnShowModal = [&](TForm& form) {
    opened += dynamic_cast<TEditCodeFm*>(&form) != nullptr;
    return mrCancel;
  };
  fm.VerfButtClick();
  ASSERT_TRUE(fm.OperationRunning());
  fm.CodeImageDblClick();
  EXPECT_EQ(opened, 0);
  rig.Settle();
  ASSERT_FALSE(fm.OperationRunning());
  fm.CodeImageDblClick();
  EXPECT_EQ(opened, 1);
}
