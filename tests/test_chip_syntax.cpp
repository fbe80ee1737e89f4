// The chip file check: scanners, slot rules, LIST grammar and the load messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppHarness.h"
#include "chipdb/ChipText.h"
#include "chipdb/SyntaxCheck.h"
#include "data/chipdb/ChipFixtures.h"

namespace {

// The scanner skips leading blanks and control characters, returns the text up to the next space
// and cuts both from the line. The space itself stays in the rest, so a following call has to skip
// it.
TEST(ChipText, ExtractNextWord) {
  struct Case {
    std::string line, word, rest;
  } cases[] = {
      {"  LIST1 FUSE1", "LIST1", " FUSE1"},
      {"FUSE1", "FUSE1", ""},
      {"\x01\x02 word tail", "word", " tail"},
      {"LIST1\t\"x\"", "", "LIST1\t\"x\""},  // a control character inside: nothing taken
      {"   ", "", ""},
      {"caf\xe9 x", "caf\xe9", " x"},  // above 127 is a word character
  };
  for (const Case& c : cases) {
    // A copy, because the scanner shortens the string it is given.
    std::string line = c.line;
    EXPECT_EQ(ExtractNextWord(line), c.word) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

// The name has to be the first thing after the blanks. A good name is cut off with both quotes and
// the blanks behind it. With an empty or unclosed name only the opening quote goes, and a line
// that starts otherwise is left whole.
TEST(ChipText, ExtractItemName) {
  struct Case {
    std::string line, name, rest;
  } cases[] = {
      {"  \"WDT\"   \"On\"=3FFF", "WDT", "\"On\"=3FFF"},
      {"\"On\" = 3FFF", "On", "= 3FFF"},
      {"\"\"=3FFF", "", "\"=3FFF"},      // empty name
      {"\"open", "", "open"},            // no closing quote
      {"word \"x\"", "", "word \"x\""},  // not a quote first
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(ExtractItemName(line), c.name) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
  // Spaces, tabs and 0x80 go wherever they stand, while 0x7F stays. ExtractNextWord differs here,
  // since it keeps characters above 127.
  EXPECT_EQ(TrimSpaces(" a\tb\x7f\x80 "), "ab\x7f");
}

// One record changed in one place, and the line the check must stop at
// (-1: passes).
struct SyntaxCase {
  const char* what;
  ChipDraft draft;
  // Counted from 0 over the whole file. A record has 18 header lines, so its first LIST line is
  // 18.
  int failingLine;
};

// The slot is also the line number in a file of one record, so a bad header line is expected to
// fail at its own slot number.
ChipDraft WithHeader(int slot, const std::string& line) {
  ChipDraft s;
  s.Header[slot] = line;
  return s;
}
// Replaces the draft's own LIST lines; the header stays valid, so a failure has to come from the
// lists.
ChipDraft WithLists(TStringList lists) {
  ChipDraft s;
  s.Lists = std::move(lists);
  return s;
}
ChipDraft WithListsNamed(const std::string& name, TStringList lists) {
  ChipDraft s = WithLists(std::move(lists));
  s.Name = name;
  return s;
}
// Gives the chip a second fuse word, without which a value such as 3FFF&3FFE is refused.
ChipDraft TwoWords(TStringList lists) {
  ChipDraft s = WithLists(std::move(lists));
  s.Header[12] = "FUSEblank=3FFF 3FFF";
  return s;
}
TStringList NumberedLists(int count) {
  TStringList lists;
  for (int n = 1; n <= count; ++n) lists.push_back("LIST" + std::to_string(n) + " FUSE1 \"S\" \"A\"=3FFF");
  return lists;
}

// Limits come in pairs that differ by one step where possible, so a shifted limit fails one of the
// two: ERASEMODE 7 and 8, or EEPROMSIZE 0010000 and 0010001, where the first two digits are a
// prefix and the rest is the size. Header lines are compared without blanks and case, so three
// FUSEBLANK groups fail for their count, not for the missing spaces. LIST lines are stricter: a
// single space after the last value is an error.
const SyntaxCase kCases[] = {
    {"the plain record", {}, -1},
    {"blanks and case in keys and values", WithHeader(0, "Chip Name = 16f84a"), -1},
    {"wrong key in line 0", WithHeader(0, "CHIP=16F84A"), 0},
    {"empty value", WithHeader(1, "INCLUDE="), 1},
    {"INCLUDE other than Y/N", WithHeader(1, "INCLUDE=YES"), 1},
    {"unknown socket", WithHeader(2, "SocketImage = 20pin"), 2},
    {"ERASEMODE=7", WithHeader(3, "EraseMode=7"), -1},
    {"ERASEMODE=8", WithHeader(3, "EraseMode=8"), 3},
    {"unknown power sequence", WithHeader(5, "PowerSequence=VppVcc"), 5},
    {"PROGRAMDELAY=-1", WithHeader(6, "ProgramDelay=-1"), 6},
    {"PROGRAMDELAY=-2", WithHeader(6, "ProgramDelay=-2"), -1},
    {"PROGRAMTRIES not a number", WithHeader(7, "ProgramTries=x"), 7},
    {"CORETYPE=BIT14_H", WithHeader(9, "CoreType=bit14_h"), -1},
    {"CORETYPE=BIT14_I", WithHeader(9, "CoreType=BIT14_I"), 9},
    {"ROMSIZE=8000", WithHeader(10, "ROMsize=8000"), -1},
    {"ROMSIZE=8100", WithHeader(10, "ROMsize=8100"), 10},
    {"ROMSIZE=0401", WithHeader(10, "ROMsize=0401"), 10},
    {"ROMSIZE of 7 digits", WithHeader(10, "ROMsize=0000400"), 10},
    {"EEPROMSIZE=00", WithHeader(11, "EEPROMsize=00"), -1},
    {"EEPROMSIZE prefix not hex", WithHeader(11, "EEPROMsize=0G0040"), 11},
    {"EEPROMSIZE above 10000", WithHeader(11, "EEPROMsize=0010001"), 11},
    {"EEPROMSIZE=0010000", WithHeader(11, "EEPROMsize=0010000"), -1},
    {"FUSEBLANK of 3 groups", WithHeader(12, "FUSEblank=3FFF3FFF3FFF"), 12},
    {"FUSEBLANK of 7 groups", WithHeader(12, "FUSEblank=FFFF FFFF FFFF FFFF FFFF FFFF FFFF"), -1},
    {"FUSEBLANK ending in 3 digits", WithHeader(12, "FUSEblank=3FFF FFF"), 12},
    {"FUSEBLANK group not hex", WithHeader(12, "FUSEblank=3FFG"), 12},
    {"CHIPID of 7 digits", WithHeader(17, "ChipID=0000560"), 17},
    {"LIST numbered 1, 2, 4",
     WithLists({"LIST1 FUSE1 \"A\" \"x\"=3FFF", "LIST2 FUSE1 \"B\" \"x\"=3FFF", "LIST4 FUSE1 \"C\" \"x\"=3FFF"}), 20},
    {"34 LIST lines", WithLists(NumberedLists(34)), -1},
    {"35 LIST lines", WithLists(NumberedLists(35)), 18 + 34},
    {"LIST0", WithLists({"LIST0 FUSE1 \"A\" \"x\"=3FFF"}), 18},
    {"lower-case list and fuse words", WithLists({"  list1 fuse1 \"A\" \"x\"=3FFF"}), -1},
    {"FUSE2 with one word", WithLists({"LIST1 FUSE2 \"A\" \"x\"=3FFF"}), 18},
    {"FUSE0", WithLists({"LIST1 FUSE0 \"A\" \"x\"=3FFF"}), 18},
    {"second word not FUSE", WithLists({"LIST1 WORD1 \"A\" \"x\"=3FFF"}), 18},
    {"two-part value with two words", TwoWords({"LIST1 FUSE1 \"A\" \"x\"=3FFF&3FFE"}), -1},
    {"two-part value with one word", WithLists({"LIST1 FUSE1 \"A\" \"x\"=3FFF&3FFE"}), 18},
    {"option name with &", WithLists({"LIST1 FUSE1 \"A\" \"x&y\"=3FFF"}), 18},
    {"label with &", WithLists({"LIST1 FUSE1 \"A&B\" \"x\"=3FFF"}), -1},
    {"blanks around =", WithLists({"LIST1 FUSE1 \"A\" \"x\" = 3FFF \"y\"  =3FFE"}), -1},
    {"space after the last value", WithLists({"LIST1 FUSE1 \"A\" \"x\"=3FFF "}), 18},
    {"ends after FUSE word", WithLists({"LIST1 FUSE1"}), 18},
    {"label without options", WithLists({"LIST1 FUSE1 \"A\""}), 18},
    {"value of 3 digits", WithLists({"LIST1 FUSE1 \"A\" \"xyz\"=FFF"}), 18},
    {"value not hex", WithLists({"LIST1 FUSE1 \"A\" \"x\"=3FFG"}), 18},
    {"missing =", WithLists({"LIST1 FUSE1 \"A\" \"x\" 3FFF"}), 18},
    {"short remainder", WithLists({"LIST1 FUSE1 \"A\" \"x\"=3FFF \"y\"=3"}), 18},
};

TEST(SyntaxCheck, FirstFailingLineOfEachCase) {
  for (const SyntaxCase& c : kCases) {
    // Built anew for each case, because the check rewrites header lines in place.
    TStringList lines = ChipFileLines({c.draft});
    std::string name;
    EXPECT_EQ(SyntaxCheckChipList(lines, name), c.failingLine) << c.what;
  }
}

// Header lines lose their blanks and tabs and become upper case. LIST lines keep both, since their
// quoted labels are shown to the user; even the value 3fff stays as written.
TEST(SyntaxCheck, NormalisesHeaderLinesAndLeavesListLines) {
  ChipDraft draft;
  draft.Header[0] = "Chip Name = 16f84a";
  draft.Header[5] = "Power Sequence = Vcc\tVpp1";
  draft.Lists = {"  LIST1 FUSE1 \"Watch dog\" \"On\"=3fff"};
  TStringList lines = ChipFileLines({draft});
  std::string name;
  ASSERT_EQ(SyntaxCheckChipList(lines, name), -1);
  EXPECT_EQ(lines[0], "CHIPNAME=16F84A");
  EXPECT_EQ(lines[5], "POWERSEQUENCE=VCCVPP1");
  EXPECT_EQ(lines[18], "  LIST1 FUSE1 \"Watch dog\" \"On\"=3fff");
  EXPECT_EQ(name, "16F84A");
}

TEST(SyntaxCheck, RecordBoundaries) {
  // A tab right after LIST1: not a LIST line, so it is the separator and the
  // next line must be a CHIPNAME.
  TStringList tabbed = ChipFileLines({WithLists({"LIST1\tFUSE1 \"A\" \"x\"=3FFF", "LIST2 FUSE1 \"A\" \"x\"=3FFF"})});
  std::string name;
  EXPECT_EQ(SyntaxCheckChipList(tabbed, name), 19);

  // Two separators in a row: the second is read as the next CHIPNAME.
  TStringList doubled = ChipFileLines({ChipDraft{}});
  doubled.push_back("");
  TStringList next = ChipFileLines({Chip("16F628A")});
  doubled.insert(doubled.end(), next.begin(), next.end());
  EXPECT_EQ(SyntaxCheckChipList(doubled, name), 20);
  // Still the first record's name: the check stopped before it could read another.
  EXPECT_EQ(name, "16F84A");

  // No separator after the last record: fine.
  TStringList unterminated = ChipRecordLines(ChipDraft{});
  EXPECT_EQ(SyntaxCheckChipList(unterminated, name), -1);

  // A last record cut inside its header fails just past the end.
  TStringList truncated = ChipFileLines({ChipDraft{}});
  TStringList cut = ChipRecordLines(Chip("16F628A"));
  // Ten of the 18 header lines follow the 20 of the first record, so the result is 30, the size of
  // the list. A caller must not use it as an index without checking.
  truncated.insert(truncated.end(), cut.begin(), cut.begin() + 10);
  EXPECT_EQ(SyntaxCheckChipList(truncated, name), static_cast<int>(truncated.size()));
}

// The three load messages, through the controller.
struct LoadCase {
  const char* what;
  std::string fileBytes;  // empty: no file
  // The name is that of the record being checked and the line number counts from 0 over the whole
  // file, so the second record's first LIST line is 20 + 18 = 38. A header line is quoted as
  // normalised, a LIST line as written.
  std::string message;
};

TEST(CheckAndLoadChipData, MessagesWithExactText) {
  const LoadCase cases[] = {
      {"no file", "", "Chip configuration file is missing or contains no data"},
      {"bad socket in the third line", ChipFileText(ChipFileLines({WithHeader(2, "SocketImage = 20pin")})),
       "Chip configuration file contains syntax errors.\r\r16F84A  Line 2  SOCKETIMAGE=20PIN"},
      {"empty first line", "\r\n" + ChipFileText(ChipFileLines({ChipDraft{}})),
       "Chip configuration file contains syntax errors.\r\r  Line 0  "},
      {"bad LIST line of the second record",
       ChipFileText(ChipFileLines({ChipDraft{}, WithListsNamed("16F628A", {"LIST1 FUSE1 \"A\" \"x\"=3FFF "})})),
       "Chip configuration file contains syntax errors.\r\r16F628A  Line 38  LIST1 FUSE1 \"A\" \"x\"=3FFF "},
      {"every chip excluded", ChipFileText(ChipFileLines({WithHeader(1, "INCLUDE=N")})),
       "Chip configuration file contains no chip information"},
  };
  for (const LoadCase& c : cases) {
    // A harness for each case, so the message count starts at zero.
    AppHarness h;
    if (c.fileBytes.empty())
      std::filesystem::remove(h.Dir.Path + "chipinfo.cid");
    else
      h.Dir.Write("chipinfo.cid", c.fileBytes);
    TProjFm& fm = h.Create();
    // Image data put there to be lost: a failed load has to clear it.
    fm.Image.FRomData = {1, 2};
    EXPECT_FALSE(fm.CheckAndLoadChipData()) << c.what;
    // Stops here if nothing was said, as the next lines read the first message.
    ASSERT_EQ(h.View.Messages.size(), 1u) << c.what;
    EXPECT_EQ(h.View.Messages[0].Text, c.message) << c.what;
    EXPECT_EQ(h.View.Messages[0].Type, mtError);
    EXPECT_TRUE(fm.Image.FRomData.empty()) << c.what;
  }
}

// The lines stay as checked; the selector no longer offers the old entries,
// whose records are gone.
TEST(CheckAndLoadChipData, SyntaxErrorKeepsTheLinesAndEmptiesTheSelector) {
  AppHarness h;
  h.Dir.Write("chipinfo.cid", ChipFileText(ChipFileLines({WithHeader(3, "EraseMode=9")})));
  TProjFm& fm = h.Create();
  // Stands for the entries of an earlier load, with one of them selected.
  fm.Ctl.ChipSelect.Items = {"OLD"};
  fm.Ctl.ChipSelect.ItemIndex = 0;
  EXPECT_FALSE(fm.CheckAndLoadChipData());
  EXPECT_TRUE(fm.Ctl.ChipSelect.Items.empty());
  // 18 header lines, one LIST line and the separator.
  EXPECT_EQ(fm.FChipInfo.size(), 20u);  // every line kept
  EXPECT_EQ(fm.FChipInfo[2], "SOCKETIMAGE=18PIN");
  EXPECT_EQ(fm.FChipInfo[4], "FlashChip=Y");  // past the error: as read
}

TEST(CheckAndLoadChipData, ReadsLfAndCrLineEnds) {
  for (const char* end : {"\n", "\r"}) {
    std::string text;
    // Joined by hand, so that each line ends in the one character under test.
    for (const std::string& line : ChipFileLines({ChipDraft{}, Chip("16F628A")})) text += line + end;
    AppHarness h;
    h.Dir.Write("chipinfo.cid", text);
    TProjFm& fm = h.Create();
    EXPECT_TRUE(fm.CheckAndLoadChipData());
    // Two names show that the lines were split; a line end that was missed would run the records
    // together.
    EXPECT_EQ(fm.Ctl.ChipSelect.Items, (TStringList{"16F84A", "16F628A"}));
    EXPECT_TRUE(h.View.Messages.empty());
  }
}

}  // namespace
