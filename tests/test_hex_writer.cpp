// The HEX writers: exact records for each core, and what they leave out.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppHarness.h"
#include "image/HexWriter.h"

namespace {

// Test data for the writers: the ROM words and EEPROM bytes that Of wraps into a THexImage. The
// tests set special cells before they call Of, then adjust the returned image for the case at
// hand.
struct Image {
  TRomWords Rom;
  TEepromBytes Eeprom;
  // Takes the chip sizes from the two vectors, so a test picks its chip by the vector lengths. An
  // empty Eeprom makes a chip without EEPROM.
  THexImage Of(int romBlank, int coreType, int fuseCount) const {
    // The blank ID has eight hex digits for a 0xFFFF core and four for the others, one digit per
    // ID location.
    THexImage image{.Rom = Rom, .Eeprom = Eeprom, .IdText = romBlank == 0xFFFF ? "FFFFFFFF" : "FFFF"};
    image.Fuse.fill(0xFFFF);
    image.Chip.RomSize = static_cast<int>(Rom.size());
    image.Chip.EepromSize = static_cast<int>(Eeprom.size());
    image.Chip.RomBlank = romBlank;
    image.Chip.CoreType = coreType;
    image.Chip.FuseCount = fuseCount;
    // With both program sizes at zero no ROM or EEPROM records come out. A test that wants them
    // raises the sizes itself.
    image.RomProgramSize = 0;
    image.EepromProgramSize = 0;
    return image;
  }
};

bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(CheckSum, OfRecordTexts) {
  // The checksum is the two's complement of the byte sum, kept to one byte: the sum 0x01 gives FF,
  // and 02+04+F0 = F6 gives 0A.
  EXPECT_EQ(CheckSum("00000001"), "FF");
  EXPECT_EQ(CheckSum("0200000400F0"), "0A");
  EXPECT_EQ(CheckSum("0100000000"), "FF");
  // Here the sum is 0x100, whose low byte is zero, so the result must be 00 and not spill into a
  // third digit.
  EXPECT_EQ(CheckSum("01000000FF"), "00");
  // Text that is not whole hex bytes, through a bad digit or an odd length, gives an empty string.
  EXPECT_EQ(CheckSum("0100000G00"), "");
  EXPECT_EQ(CheckSum("010"), "");
}

TEST(Inhx8m, FourteenBitRecords) {
  Image img{TRomWords(32, 16383), TEepromBytes(16, 255)};
  img.Eeprom[0] = 1;
  THexImage image = img.Of(0x3FFF, 5, 2);
  image.RomProgramSize = 32;
  // Two cells are asked for, yet the expected EEPROM record holds eight, one word per byte: the
  // writer rounds up to a full record.
  image.EepromProgramSize = 2;
  image.IdText = "1234";
  // Fuse counts from 1. Addresses in the file are byte addresses, so config word 0x2007 appears at
  // 0x400E, low byte first: 0x3FF1 becomes F13F.
  image.Fuse[1] = 0x3FF1;
  image.Fuse[2] = 0x3FFF;
  TStringList lines;
  ASSERT_TRUE(BuildINHX8MLines(image, lines));
  EXPECT_EQ(lines, (TStringList{
                       ":10000000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3F00",
                       ":10001000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FF0",
                       ":10002000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FE0",
                       ":10003000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FD0",
                       ":084000000100020003000400AE",
                       ":02400E00F13F80",
                       ":02401000FF3F70",
                       ":104200000100FF00FF00FF00FF00FF00FF00FF00B4",
                       ":00000001FF",
                   }));
}

TEST(Inhx8m, WhatEachCoreGets) {
  Image twelve{TRomWords(0x200, 4095), {}};
  THexImage image = twelve.Of(0xFFF, 4, 1);
  // The 12-bit config word sits at word 0xFFF, which is byte address 0x1FFE in the record.
  image.Fuse[1] = 0xFEA;
  TStringList lines;
  ASSERT_TRUE(BuildINHX8MLines(image, lines));
  // An all-blank ROM trimmed to nothing, and no ID for a plain 12-bit core.
  EXPECT_EQ(lines, (TStringList{":021FFE00EA0FE8", ":00000001FF"}));

  image.Chip.IdAfterRom = true;  // 16F54
  // The list still holds the earlier result, and lines[0] must now be the new record, so a build
  // replaces the contents. The ID lands at word 0x200, byte 0x400.
  ASSERT_TRUE(BuildINHX8MLines(image, lines));
  EXPECT_EQ(lines[0], ":080400000F000F000F000F00B8");

  // Core type 12 keeps its ID after the ROM too, where the reader finds it.
  image.Chip.IdAfterRom = false;
  image.Chip.CoreType = 12;
  image.IdText = "1234";
  ASSERT_TRUE(BuildINHX8MLines(image, lines));
  EXPECT_EQ(lines[0], ":080400000100020003000400EA");

  // Words past the image are written as the blank for the core.
  image.RomProgramSize = 0x200 + 8;
  ASSERT_TRUE(BuildINHX8MLines(image, lines));
  // Eight words per record put word 0x200 in record 0x40, the first one past the image.
  EXPECT_EQ(lines[0x40], ":10040000FF0FFF0FFF0FFF0FFF0FFF0FFF0FFF0F7C");

  // A 14-bit chip without EEPROM: the ID record follows the ROM records.
  Image fourteen{TRomWords(8, 0), {}};
  THexImage plain = fourteen.Of(0x3FFF, 5, 1);
  plain.RomProgramSize = 8;
  ASSERT_TRUE(BuildINHX8MLines(plain, lines));
  EXPECT_EQ(lines[1], ":084000000F000F000F000F007C");
}

TEST(Inhx32, Records) {
  Image img{TRomWords(16, 65535), TEepromBytes(32, 255)};
  img.Rom[1] = 4660;
  img.Eeprom[17] = 2;
  THexImage image = img.Of(0xFFFF, 0, 7);
  image.RomProgramSize = 16;
  // Eighteen bytes need a second record, and it is written out in full, so cell 17 shows up as the
  // 02 after its FF.
  image.EepromProgramSize = 18;
  // ExtendedId pads on the left with F to eight digits. The writer then stores one digit per byte,
  // 0F 0F 0F 0F 0A 0B 0C 0D.
  image.IdText = ExtendedId("ABCD");
  EXPECT_EQ(image.IdText, "FFFFABCD");
  // Slot 0 is a filler because the writer starts at Fuse[1]. The seven words go out low byte first
  // at 0x300000.
  image.Fuse = {0, 0x22FF, 0x0E0F, 0x0100, 0x0081, 0xC00F, 0xE00F, 0x400F};
  TStringList lines;
  ASSERT_TRUE(BuildINHX32Lines(image, lines));
  EXPECT_EQ(lines, (TStringList{
                       ":020000040000FA",
                       ":10000000FFFF3412FFFFFFFFFFFFFFFFFFFFFFFFB8",
                       ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0",
                       ":020000040020DA",
                       ":080000000F0F0F0F0A0B0C0D8E",
                       ":020000040030CA",
                       ":0E000000FF220F0E000181000FC00FE00F4025",
                       ":0200000400F00A",
                       ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00",
                       ":10001000FF02FFFFFFFFFFFFFFFFFFFFFFFFFFFFED",
                       ":00000001FF",
                   }));
  // No EEPROM records for a chip without EEPROM, whatever the size says.
  Image noEeprom{TRomWords(16, 65535), {}};
  THexImage small = noEeprom.Of(0xFFFF, 0, 7);
  small.EepromProgramSize = 64;
  ASSERT_TRUE(BuildINHX32Lines(small, lines));
  EXPECT_FALSE(Has(lines, ":0200000400F00A"));
  // The six are the opening address record, an address and data pair for the ID, another pair for
  // the config words, and the end record.
  EXPECT_EQ(lines.size(), 6u);
}

TEST(Writers, RefuseValuesThatDoNotConvert) {
  Image img{TRomWords(8, 0), {}};
  THexImage image = img.Of(0x3FFF, 5, 1);
  TStringList lines;
  // Four ID words need four digits, so a short text fails the build just as a non-hex digit does.
  image.IdText = "12";
  EXPECT_FALSE(BuildINHX8MLines(image, lines));
  image.IdText = "12G4";
  EXPECT_FALSE(BuildINHX8MLines(image, lines));
}

TEST(Writers, SaveThroughTheController) {
  AppHarness h;
  TProjFm& fm = h.Start();
  h.View.Messages.clear();
  fm.Chip.FRomSize = 0x40;
  fm.Chip.FEepromSize = 0;
  fm.Chip.FRomBlank = 0xFFFF;
  fm.Chip.FCoreType = 0;
  fm.Chip.FFuseCount = 7;
  fm.Chip.FCalWord = false;
  // The chip fields must be set before this call, since it sizes and fills the image from them.
  fm.ResetCodeMemory(true, true);
  fm.FuseEditFM.IDedit.Text = "ABCD";
  fm.SaveDialog1.FileName = h.Dir.Path + "x.hex";
  // The save writes as much as this call measured. The ROM is blank, so it measures nothing and
  // the file has no ROM records.
  fm.Engine.SetProgrammingDataSize();
  ASSERT_TRUE(fm.SaveINHX32File());
  // Saving also puts the padded ID back into the edit box.
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FFFFABCD");
  EXPECT_EQ(h.Dir.Read("x.hex"),
            ":020000040000FA\r\n:020000040020DA\r\n:080000000F0F0F0F0A0B0C0D8E\r\n:020000040030CA\r\n"
            ":0E000000FFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:00000001FF\r\n");

  // An ID text that is not hex spoils its record, so the whole file.
  fm.FuseEditFM.IDedit.Text = "FFFFABCG";
  fm.Engine.SetProgrammingDataSize();
  EXPECT_FALSE(fm.SaveINHX32File());
  EXPECT_EQ(h.View.Texts(), TStringList{"A problem occurred while trying to save the HEX file"});
  // The target still begins with the first save's opening record after the failure.
  EXPECT_EQ(h.Dir.Read("x.hex").substr(0, 15), ":020000040000FA");
}
