// The HEX reader: line checks with their reasons, and the extraction passes
// for 12-, 14- and 16-bit cores.
#include <gtest/gtest.h>

#include "base/TextFile.h"
#include "image/HexDigits.h"
#include "image/HexReader.h"

namespace {

// ":" + body + checksum of body.
std::string Rec(const std::string& body) {
  int sum = 0;
  for (size_t i = 0; i + 1 < body.size(); i += 2) sum += VerifyHEX(body.substr(i, 2));
  return ":" + body + MyIntToHex((256 - sum % 256) % 256, 2);
}

TChipGeometry Chip14(int romSize = 0x400, int eepromSize = 0x80, int fuseCount = 1) {
  TChipGeometry chip;
  chip.RomSize = romSize;
  chip.EepromSize = eepromSize;
  chip.RomBlank = 0x3FFF;
  chip.CoreType = 5;
  chip.FuseCount = fuseCount;
  chip.FuseBlank[1] = 0x3FFF;
  if (fuseCount == 2) chip.FuseBlank[2] = 0x3FFF;
  chip.FlashChip = true;
  return chip;
}

TChipGeometry Chip16() {
  TChipGeometry chip;
  chip.RomSize = 0x4000;
  chip.EepromSize = 0x100;
  chip.RomBlank = 0xFFFF;
  chip.CoreType = 0;
  chip.FuseCount = 7;
  chip.FuseBlank = {0xFFFF, 0x27FF, 0x0F0F, 0x0100, 0x0085, 0xC00F, 0xE00F, 0x400F};
  chip.FlashChip = true;
  return chip;
}

TChipGeometry Chip12(int coreType = 4) {
  TChipGeometry chip;
  chip.RomSize = 0x200;
  chip.RomBlank = 0xFFF;
  chip.CoreType = coreType;
  chip.FuseCount = 1;
  chip.FuseBlank[1] = 0xFFF;
  return chip;
}

// Runs all four passes as the loader does.
THexStage Extract(const TStringList& lines, const TChipGeometry& chip) {
  THexStage stage = BlankStage(chip);
  EXPECT_EQ(NewExtractROMData(lines, chip, stage), -1);
  EXPECT_EQ(NewExtractEEPROMData(lines, chip, stage), -1);
  EXPECT_EQ(NewExtractIDData(lines, chip, stage), -1);
  EXPECT_EQ(NewExtractFuseData(lines, chip, stage), -1);
  return stage;
}

}  // namespace

TEST(HexDigits, Conversions) {
  EXPECT_EQ(HexToDec('0'), 0);
  EXPECT_EQ(HexToDec('F'), 15);
  EXPECT_EQ(HexToDec('a'), -1);
  EXPECT_EQ(HexToDec('G'), -1);
  EXPECT_EQ(CheckASCII('a'), 'A');
  EXPECT_EQ(CheckASCII('7'), '7');
  EXPECT_EQ(CheckASCII(' '), '-');
  EXPECT_EQ(CheckASCII('-'), '-');
  EXPECT_EQ(CheckASCII('g'), '-');
  EXPECT_EQ(VerifyHEX("1234567"), -1);
  EXPECT_EQ(VerifyHEX("12G4"), -1);
  EXPECT_EQ(VerifyHEX(""), 0);
  EXPECT_EQ(VerifyHEX("00FFFF"), 65535);
  EXPECT_EQ(VerifyHEX("ffff"), 65535);
  EXPECT_EQ(VerifyHEX("ab"), 171);
  EXPECT_EQ(VerifyHEX("FFFFFF"), 16777215);
  EXPECT_EQ(VerifyHEX("-1"), -1);
}

TEST(HexDigits, MyIntToHexAndToHex) {
  EXPECT_EQ(MyIntToHex(255, 2), "FF");
  EXPECT_EQ(MyIntToHex(0x1234, 4), "1234");
  EXPECT_EQ(MyIntToHex(0x1234, 2), "34");
  EXPECT_EQ(MyIntToHex(0, 4), "0000");
  EXPECT_EQ(MyIntToHex(0x1234, 3), "34");
  // Above 0xFFFF the first digit saturates at F, the others are the low 16 bits.
  EXPECT_EQ(MyIntToHex(0x12345, 4), "F345");
  EXPECT_EQ(MyIntToHex(0xEFFF, 4), "EFFF");
  const char expected[] = "0123456789ABCDEF";
  for (int n = 0; n < 16; ++n) EXPECT_EQ(ToHex(n), expected[n]);
  EXPECT_EQ(ToHex(-1), 'F');
  EXPECT_EQ(ToHex(16), 'F');
  EXPECT_EQ(DecToASCII(11), 'B');
}

struct ScanCase {
  const char* Name;
  TStringList Lines;
  int Line;
  const char* Reason;
};

TEST(HexScan, ReportsTheFirstBadLineWithItsReason) {
  const std::string good = Rec("0400000001020304");
  const ScanCase cases[] = {
      {"empty file", {}, -1, ""},
      {"end record first", {":00000001FF", "garbage"}, -1, ""},
      {"any 11 characters end the file", {good, "xxxxxxxxxxx", "bad"}, -1, ""},
      {"no end record", {good}, -1, ""},
      {"too short", {good, ":0000"}, 1, "Invalid line length"},
      {"17 data bytes", {good, Rec("11000000" + std::string(34, '0'))}, 1, "Invalid line length"},
      {"count disagrees with length", {good, Rec("0500000001020304")}, 1, "Invalid line length"},
      {"first record of type 02", {Rec("020000020000")}, 0, "Invalid file type"},
      {"type 02 later is accepted", {good, Rec("020000020000")}, -1, ""},
      {"no colon", {good, ";0400000001020304F2"}, 1, ""},
      {"trailing blank", {good + " "}, 0, "Invalid character found in file"},
      {"lower case digits", {Rec("04000000abcdef01")}, -1, ""},
      {"bad checksum", {good.substr(0, good.size() - 2) + "00"}, 0, "Invalid checksum"},
      {"data record going back", {Rec("0400100001020304"), Rec("0400000001020304")}, -1, ""},
      {"type 10 going back", {Rec("0400100001020304"), Rec("0400001001020304")}, 1, "Invalid address found"},
      {"type 10 going forward", {Rec("0400000001020304"), Rec("0400041001020304")}, -1, ""},
  };
  for (const ScanCase& c : cases) {
    std::string reason = "stale";
    EXPECT_EQ(ScanHexLines(c.Lines, reason), c.Line) << c.Name;
    if (c.Line >= 0) {
      EXPECT_EQ(reason, c.Reason) << c.Name;
    }
  }
}

TEST(HexScan, ChecksumOfRecordWithZeroSum) {
  std::string reason;
  EXPECT_EQ(ScanHexLines({":0100000000FF", ":00000001FF"}, reason), -1);
  EXPECT_EQ(ScanHexLines({":020000040000FA", ":0200000400F00A", ":00000001FF"}, reason), -1);
}

// What a failed build may leave holds no data: nothing before the end but
// extended address records, or text the scan takes for an end record.
TEST(HexScan, DataRecordsAreToldFromFilesWithoutAny) {
  struct Case {
    const char* What;
    TStringList Lines;
    bool Data;
  };
  const Case cases[] = {
      {"empty file", {}, false},
      {"end record alone", {":00000001FF"}, false},
      {"text of the end record's length", {"build error", ":0800000005280000FF3F0A344F"}, false},
      {"extended address records only", {":020000040000FA", ":020000040030CA", ":00000001FF"}, false},
      {"one data record", {":020000040000FA", ":020000000528D1", ":00000001FF"}, true},
      {"data without an end record", {":0800000005280000FF3F0A344F"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(HexLinesHoldData(c.Lines), c.Data) << c.What;
}

// A file cut short has data but no end record; a file of text or nothing is
// told apart by the data check, not by this one.
TEST(HexScan, AFileCutShortLacksItsEndRecord) {
  struct Case {
    const char* What;
    TStringList Lines;
    bool LacksEnd;
  };
  const Case cases[] = {
      {"whole file", {":020000040000FA", ":0800000005280000FF3F0A344F", ":00000001FF"}, false},
      {"cut after a data record", {":020000040000FA", ":0800000005280000FF3F0A344F"}, true},
      {"cut after an address record", {":0800000005280000FF3F0A344F", ":020000040030CA"}, true},
      {"end record with lines after it", {":0800000005280000FF3F0A344F", ":00000001FF", ":02400E00F23F7F"}, false},
      {"empty file", {}, false},
      {"address records only", {":020000040000FA"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HexLinesLackEnd(c.Lines), c.LacksEnd) << c.What;
}

// Files made by gpasm for each core family, and a few made by hand, against a
// chip of each family: a file for another family is told by its
// configuration record where its words are not too wide for the chip.
TEST(HexPasses, FileForAnotherCoreFamily) {
  const std::string dir = std::string(QUENZIL_TEST_DATA) + "/hex/";
  const auto file = [&](const char* name) {
    TStringList lines;
    EXPECT_TRUE(LoadLinesFromFile(dir + name, lines)) << name;
    return lines;
  };
  const TStringList p12 = file("p12f508.hex"), p14 = file("p16f88.hex"), p16 = file("p18f452.hex"),
                    p16big = file("p18f452big.hex");
  // A 14-bit program of 4 K words ends in words that sit at the 12-bit
  // configuration address.
  const TStringList big14 = {Rec("041FFC0005280A34"), Rec("02400E00F23F"), ":00000001FF"};
  // An 18F program without configuration: its code reaches 0x400E.
  const TStringList noConfig16 = {Rec("08400800EF00F0200E41FFFF"), Rec("04401000EF00F020"), ":00000001FF"};
  // A 14-bit file with no configuration word: on an 18F nothing tells it.
  const TStringList noConfig14 = {Rec("0800000005280000FF3F0A34"), ":00000001FF"};
  struct Case {
    const char* What;
    const TStringList& Lines;
    bool On12, On14, On16;
  };
  const Case cases[] = {
      {"12-bit file", p12, false, true, true},
      {"14-bit file", p14, true, false, true},
      {"18F file", p16, true, true, false},
      {"18F file past 16 KB, no configuration", p16big, true, true, false},
      {"14-bit file of 4 K words", big14, true, false, true},
      {"18F file without configuration", noConfig16, true, true, false},
      {"14-bit file without configuration", noConfig14, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexLinesForOtherCore(c.Lines, Chip12()), c.On12) << c.What << " on a 12-bit chip";
    EXPECT_EQ(HexLinesForOtherCore(c.Lines, Chip14()), c.On14) << c.What << " on a 14-bit chip";
    EXPECT_EQ(HexLinesForOtherCore(c.Lines, Chip16()), c.On16) << c.What << " on an 18F chip";
  }
}

TEST(HexPasses, EmptyFileStagesABlankImage) {
  TChipGeometry chip = Chip14();
  THexStage stage = Extract({}, chip);
  EXPECT_EQ(stage.Rom, TRomWords(0x400, 0x3FFF));
  EXPECT_EQ(stage.Eeprom, TEepromBytes(0x80, 255));
  EXPECT_EQ(stage.IdText, "FFFFFFFF");
  EXPECT_EQ(stage.Fuse[1], 0x3FFF);
  EXPECT_EQ(stage.Fuse[2], 0xFFFF);
}

TEST(HexPasses, Inhx8mFourteenBitFile) {
  TChipGeometry chip = Chip14(0x400, 0x80, 2);
  TStringList lines = {
      Rec("0600000001280230FF3F"),      // words 2801 3002 3FFF
      Rec("084000000100020003000400"),  // ID 1234
      Rec("04400E00F13F3F1F"),          // two configuration words
      Rec("0442000001000200"),          // EEPROM 01 02
      ":00000001FF",
      Rec("020000003412"),  // after the end: ignored
  };
  THexStage stage = Extract(lines, chip);
  EXPECT_EQ(stage.Rom[0], 0x2801);
  EXPECT_EQ(stage.Rom[1], 0x3002);
  EXPECT_EQ(stage.Rom[2], 0x3FFF);
  EXPECT_EQ(stage.Rom[3], 0x3FFF);
  EXPECT_EQ(stage.IdText.substr(0, 4), "1234");
  EXPECT_EQ(stage.Fuse[1], 0x3FF1);
  EXPECT_EQ(stage.Fuse[2], 0x1F3F);
  EXPECT_EQ(stage.Eeprom[0], 1);
  EXPECT_EQ(stage.Eeprom[1], 2);
  EXPECT_EQ(stage.Eeprom[2], 255);
}

TEST(HexPasses, RomRecordRules) {
  TChipGeometry chip = Chip14(0x10, 0, 1);
  // A lone last byte gets FF as its high byte; words past the ROM are dropped.
  THexStage stage = Extract({Rec("030000003412AB"), Rec("04001C0001000200"), Rec("0400200009000900")}, chip);
  EXPECT_EQ(stage.Rom[0], 0x1234);
  EXPECT_EQ(stage.Rom[1], 0xFFAB);
  EXPECT_EQ(stage.Rom[14], 1);
  EXPECT_EQ(stage.Rom[15], 2);
  // Records beyond the ROM (a configuration record in the middle of a merged
  // file, a record running past the end, one at an odd address) are passed
  // over; the ROM records after them still count.
  stage = Extract(
      {Rec("02400E00F13F"), Rec("020000003412"), Rec("04001E000500AAAA"), Rec("03002100010203"), Rec("0100040078")},
      chip);
  EXPECT_EQ(stage.Rom[0], 0x1234);
  EXPECT_EQ(stage.Rom[15], 5);
  EXPECT_EQ(stage.Rom[2], 0xFF78);
  EXPECT_EQ(stage.Fuse[1], 0x3FF1);
}

TEST(HexPasses, OddAddressRomBytesLandByTheirAddress) {
  TChipGeometry chip = Chip16();
  THexStage stage = Extract({Rec("0400010011223344")}, chip);
  EXPECT_EQ(stage.Rom[0], 0x11FF);
  EXPECT_EQ(stage.Rom[1], 0x3322);
  EXPECT_EQ(stage.Rom[2], 0xFF44);
}

TEST(HexPasses, EepromWindows) {
  TChipGeometry chip = Chip14();
  THexStage stage = Extract({Rec("0442000001000200")}, chip);
  EXPECT_EQ(stage.Eeprom[0], 1);
  EXPECT_EQ(stage.Eeprom[1], 2);

  chip = Chip16();
  TStringList inhx32 = {":020000040000FA", ":0200000400F00A", Rec("020000000102"), ":00000001FF"};
  stage = Extract(inhx32, chip);
  EXPECT_EQ(stage.Eeprom[0], 1);
  EXPECT_EQ(stage.Eeprom[1], 2);
  chip.EepromOverride = true;
  stage = Extract(inhx32, chip);
  EXPECT_EQ(stage.Eeprom[0], 1);
  EXPECT_EQ(stage.Eeprom[1], 255);

  // An extended address record on the first line is no segment for the
  // EEPROM and ID passes.
  chip.EepromOverride = false;
  stage = Extract({":0200000400F00A", Rec("020000000102")}, chip);
  EXPECT_EQ(stage.Eeprom[0], 255);

  // Without a flash chip the EEPROM is not read.
  chip = Chip14();
  chip.FlashChip = false;
  stage = Extract({Rec("0442000001000200")}, chip);
  EXPECT_EQ(stage.Eeprom[0], 255);

  // Cells past the EEPROM end the pass.
  chip = Chip14(0x400, 2);
  stage = Extract({Rec("06420000010002000300")}, chip);
  EXPECT_EQ(stage.Eeprom, (TEepromBytes{1, 2}));
}

TEST(HexPasses, IdWindows) {
  TChipGeometry chip = Chip14();
  EXPECT_EQ(Extract({Rec("084000000100020003000400")}, chip).IdText.substr(0, 4), "1234");
  // Lower-case digits are copied as written.
  EXPECT_EQ(Extract({Rec("084000000a000b000c000d00")}, chip).IdText.substr(0, 4), "abcd");

  chip = Chip16();
  EXPECT_EQ(Extract({":020000040000FA", ":020000040020DA", Rec("08000000000000000A0B0C0D")}, chip).IdText, "0000ABCD");

  // Core type 12 and the 16F54/57 keep their ID after the ROM.
  chip = Chip12(12);
  EXPECT_EQ(Extract({Rec("084000000100020003000400")}, chip).IdText.substr(0, 4), "FFFF");
  EXPECT_EQ(Extract({Rec("080400000500060007000800")}, chip).IdText.substr(0, 4), "5678");
  chip = Chip12(4);
  chip.IdAfterRom = true;
  EXPECT_EQ(Extract({Rec("080400000500060007000800")}, chip).IdText.substr(0, 4), "5678");
}

TEST(HexPasses, FuseWindows) {
  TChipGeometry chip = Chip12();
  EXPECT_EQ(Extract({Rec("021FFE00EA0F")}, chip).Fuse[1], 0xFEA);
  // A 14-bit word in a 12-bit configuration is cut to the blank's bits.
  EXPECT_EQ(Extract({Rec("021FFE00EA3F")}, chip).Fuse[1], 0xFEA);

  chip = Chip14(0x400, 0x80, 2);
  THexStage stage = Extract({Rec("04400E00F1FF3F3F")}, chip);
  EXPECT_EQ(stage.Fuse[1], 0x3FF1);
  EXPECT_EQ(stage.Fuse[2], 0x3F3F);
  // A record at the second word alone.
  stage = Extract({Rec("024010000030")}, chip);
  EXPECT_EQ(stage.Fuse[1], 0x3FFF);
  EXPECT_EQ(stage.Fuse[2], 0x3000);
}

TEST(HexPasses, SixteenBitConfigurationEvenAndOddAligned) {
  TChipGeometry chip = Chip16();
  THexStage even = Extract({":020000040030CA", Rec("0E000000FF220F0E000181000FC00FE00F40")}, chip);
  EXPECT_EQ(even.Fuse[1], 0x22FF);
  EXPECT_EQ(even.Fuse[2], 0x0E0F);
  EXPECT_EQ(even.Fuse[3], 0x0100);
  EXPECT_EQ(even.Fuse[4], 0x0081);
  EXPECT_EQ(even.Fuse[7], 0x400F);

  // gpasm's CONFIG writes from the configuration word's high byte (0x300001).
  THexStage odd = Extract({":020000040030CA", Rec("05000100220F0E0001")}, chip);
  EXPECT_EQ(odd.Fuse[1], 0x22FF);
  EXPECT_EQ(odd.Fuse[2], 0x0E0F);
  EXPECT_EQ(odd.Fuse[3], 0x0100);
  EXPECT_EQ(odd.Fuse[4], 0x0085);
  EXPECT_EQ(odd.Fuse[5], 0xC00F);
}

TEST(HexPasses, RecordsWithoutDataAreSkipped) {
  TChipGeometry chip = Chip14(0x400, 0, 1);
  // A start address record (type 03) would otherwise be read as two words at 0.
  THexStage stage = Extract({Rec("020000001234"), Rec("0400000300001234")}, chip);
  EXPECT_EQ(stage.Rom[0], 0x3412);
  EXPECT_EQ(stage.Rom[1], 0x3FFF);
}

TEST(HexPasses, PassReportsAnUnreadableLine) {
  TChipGeometry chip = Chip14();
  THexStage stage = BlankStage(chip);
  EXPECT_EQ(NewExtractROMData({Rec("0400000001020304"), ":0400"}, chip, stage), 1);
}
