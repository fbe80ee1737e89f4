// Production programming: the checksums of known files, serial numbers
// placed into the image, the serial number file shared by several processes,
// and the log of every chip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "ChipApp.h"
#include "base/TextFile.h"
#include "image/HexDigits.h"
#include "production/ImageChecksum.h"
#include "production/ProductionLog.h"
#include "production/SerialNumber.h"
#include "production/SerialState.h"

namespace {

// The folder comes from the build as a string literal. The trailing slash matters, as file names
// are appended directly.
const std::string kHexData = std::string(QUENZIL_TEST_DATA) + "/hex/";

// ---------------------------------------------------------------- checksums

// The expected values come from srecord, reading the gpasm file itself. The
// ROM is filled with the erased word where the file has none; the sum adds
// the ROM's words and then the configuration words as 16-bit little-endian
// values (-checksum-positive-le ADDRESS 2 2). The CRC-32 runs over the ROM,
// the EEPROM bytes (the low byte of each 14-bit EEPROM word, -split 2 0 1),
// one byte per ID location and the configuration words, moved one after the
// other (-offset). Run from tests/data/hex; srec_cat prints ADDRESS: BYTES.
struct KnownFile {
  const char* Chip;
  // The bare name, to which the tests add ".hex". The commands spell the extension out themselves.
  const char* File;
  // Only the low 16 bits of the sum are kept, so it wraps on larger images.
  uint16_t Sum;
  uint32_t Crc32;
  // Run through a shell in the data folder, so the file names in it need no path.
  const char* SumCommand;
  const char* CrcCommand;
};

// Each continued literal starts with a space, because adjacent literals are joined as they stand.
// In the 12F508 sum, -generate fills just the addresses the file lacks with 0xFF 0x0F, the erased
// word 0x0FFF, and the configuration word moves from 0x1FFE to 0x400, right behind the ROM. For
// its CRC the ID bytes, halved to 0x200 by -split, move to 0x400, and the configuration follows at
// 0x404.
const KnownFile kKnownFiles[] = {
    {"12F508", "p12f508", 0xE0CC, 0x4C0E9DED,
     "srec_cat ( p12f508.hex -intel -crop 0x1FFE 0x2000 -offset -0x1BFE"
     " p12f508.hex -intel -crop 0 0x400 -generate ( 0 0x400 -minus -within p12f508.hex -intel )"
     " -repeat-data 0xFF 0x0F ) -checksum-positive-le 0x1000 2 2 -crop 0x1000 0x1002 -o - -hex-dump",
     "srec_cat ( ( p12f508.hex -intel -crop 0x400 0x408 -split 2 0 1 -offset 0x200 )"
     " p12f508.hex -intel -crop 0x1FFE 0x2000 -offset -0x1BFA"
     " p12f508.hex -intel -crop 0 0x400 -generate ( 0 0x400 -minus -within p12f508.hex -intel )"
     " -repeat-data 0xFF 0x0F ) -crc32-le 0x1000 -crop 0x1000 0x1004 -o - -hex-dump"},
    {"16F88", "p16f88", 0x9A78, 0x8E9E6AA1,
     "srec_cat ( p16f88.hex -intel -crop 0x400E 0x4012 -offset -0x200E"
     " p16f88.hex -intel -crop 0 0x2000 -generate ( 0 0x2000 -minus -within p16f88.hex -intel )"
     " -repeat-data 0xFF 0x3F ) -checksum-positive-le 0x3000 2 2 -crop 0x3000 0x3002 -o - -hex-dump",
     "srec_cat ( ( p16f88.hex -intel -crop 0x4200 0x4400 -split 2 0 1 -offset -0x100 -fill 0xFF 0x2000 0x2100 )"
     " ( p16f88.hex -intel -crop 0x4000 0x4008 -split 2 0 1 -offset 0x100 )"
     " ( p16f88.hex -intel -crop 0x400E 0x4012 -offset -0x1F0A )"
     " p16f88.hex -intel -crop 0 0x2000 -generate ( 0 0x2000 -minus -within p16f88.hex -intel )"
     " -repeat-data 0xFF 0x3F ) -crc32-le 0x3000 -crop 0x3000 0x3004 -o - -hex-dump"},
    // The configuration bytes the file leaves out are the chip's erased
    // ones (FUSEblank 2700 0F0F 0100 0085 C00F E00F 400F, low byte first).
    {"18F452", "p18f452", 0x218B, 0x8B759ECA,
     "srec_cat ( ( p18f452.hex -intel -crop 0x300000 0x30000E"
     " -generate ( 0x300000 0x30000E -minus -within p18f452.hex -intel )"
     " -repeat-data 0x00 0x27 0x0F 0x0F 0x00 0x01 0x85 0x00 0x0F 0xC0 0x0F 0xE0 0x0F 0x40 ) -offset -0x2F8000"
     " p18f452.hex -intel -crop 0 0x8000 -generate ( 0 0x8000 -minus -within p18f452.hex -intel )"
     " -repeat-data 0xFF 0xFF ) -checksum-positive-le 0x10000 2 2 -crop 0x10000 0x10002 -o - -hex-dump",
     "srec_cat ( ( p18f452.hex -intel -crop 0xF00000 0xF00100 -offset -0xEF8000 -fill 0xFF 0x8000 0x8100 )"
     " ( p18f452.hex -intel -crop 0x200000 0x200008 -offset -0x1F7F00 )"
     " ( ( p18f452.hex -intel -crop 0x300000 0x30000E"
     " -generate ( 0x300000 0x30000E -minus -within p18f452.hex -intel )"
     " -repeat-data 0x00 0x27 0x0F 0x0F 0x00 0x01 0x85 0x00 0x0F 0xC0 0x0F 0xE0 0x0F 0x40 ) -offset -0x2F7EF8 )"
     " p18f452.hex -intel -crop 0 0x8000 -generate ( 0 0x8000 -minus -within p18f452.hex -intel )"
     " -repeat-data 0xFF 0xFF ) -crc32-le 0x10000 -crop 0x10000 0x10004 -o - -hex-dump"},
};

// The ID comes from the edit field and not from the image, so typing there changes the CRC at
// once. The result is empty when there is nothing to sum.
std::optional<TImageChecksum> ChecksumOf(const TProjFm& fm) {
  return ImageChecksum(fm.Image, fm.FuseEditFM.IDedit.Text, fm.Config, fm.Chip.Geometry());
}

// The little-endian value srec_cat prints as "ADDRESS: B0 B1 ...", or -1.
long long SrecordValue(const std::string& command) {
  std::string shell = "cd " + kHexData + " && ";
  // Parentheses are shell syntax, so each is put in quotes to reach srec_cat as an argument. The
  // spaces stay unquoted and keep the arguments apart.
  for (char c : command) shell += c == '(' || c == ')' ? std::string("'") + c + "'" : std::string(1, c);
  FILE* out = popen(shell.c_str(), "r");
  if (!out) return -1;
  char text[256] = {};
  // Only the first line of output is wanted. It has to be read before pclose, which ends the
  // stream and gives the command's exit status.
  const bool read = fgets(text, sizeof text, out) != nullptr;
  // A failed command or an empty output both give -1, which no 16-bit or 32-bit checksum can
  // equal, so the comparison fails.
  if (pclose(out) != 0 || !read) return -1;
  // Drops the address up to the colon, so only the bytes are left to read.
  std::istringstream in(std::string(text).substr(std::string(text).find(':') + 1));
  long long value = 0;
  int shift = 0;
  // The first byte is the lowest: "CC E0" gives 0xCC + (0xE0 << 8) = 0xE0CC. The loop stops at the
  // '#' before the text column.
  for (std::string byte; in >> byte && byte[0] != '#'; shift += 8) value |= std::stoll(byte, nullptr, 16) << shift;
  return value;
}

}  // namespace

TEST(ImageChecksum, OfFilesWhoseSumsSrecordGives) {
  for (const KnownFile& k : kKnownFiles) {
    ChipApp app(k.Chip);
    // An ASSERT, as a checksum of a file that did not load would only add a misleading failure.
    ASSERT_TRUE(app.Load(kHexData + k.File + ".hex")) << k.Chip;
    auto checksum = ChecksumOf(*app.fm);
    ASSERT_TRUE(checksum) << k.Chip;
    EXPECT_EQ(checksum->Sum, k.Sum) << k.Chip;
    EXPECT_EQ(checksum->Crc32, k.Crc32) << k.Chip;
  }
}

TEST(ImageChecksum, SrecordStillGivesTheRecordedValues) {
  // The tool is optional. Without it the recorded values are still used by the test above.
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srecord is not installed";
  for (const KnownFile& k : kKnownFiles) {
    EXPECT_EQ(SrecordValue(k.SumCommand), k.Sum) << k.Chip;
    EXPECT_EQ(SrecordValue(k.CrcCommand), k.Crc32) << k.Chip;
  }
}

TEST(ImageChecksum, FollowsEveryEditOfWhatIsProgrammed) {
  ChipApp app("16F88");
  ASSERT_TRUE(app.Load(kHexData + "p16f88.hex"));
  // The reference value for every edit below. Each edit is undone before the next, so a change in
  // the sum has one cause.
  const TImageChecksum loaded = *ChecksumOf(*app.fm);
  EXPECT_EQ(ChecksumText(loaded), "Checksum 9A78  CRC-32 8E9E6AA1");

  // A word above the core's width counts as its 14 bits, as the chip holds it.
  app.fm->Image.FRomData[0x101] = 0xC000;
  EXPECT_EQ(*ChecksumOf(*app.fm), loaded);
  // The word was 0, so it adds exactly 1 to the sum.
  app.fm->Image.FRomData[0x101] = 1;
  EXPECT_EQ(ChecksumOf(*app.fm)->Sum, loaded.Sum + 1);
  app.fm->Image.FRomData[0x101] = 0;

  // EEPROM and ID are no part of the toolchains' sum; the CRC covers them.
  app.fm->Image.FEepromData[0xFF] = 0;
  EXPECT_EQ(ChecksumOf(*app.fm)->Sum, loaded.Sum);
  EXPECT_NE(ChecksumOf(*app.fm)->Crc32, loaded.Crc32);
  app.fm->Image.FEepromData[0xFF] = 255;
  app.fm->FuseEditFM.IDedit.Text = "1235";
  EXPECT_EQ(ChecksumOf(*app.fm)->Sum, loaded.Sum);
  EXPECT_NE(ChecksumOf(*app.fm)->Crc32, loaded.Crc32);
  app.fm->FuseEditFM.IDedit.Text = "1234";
  // Confirms that every edit so far was taken back before the configuration is touched.
  EXPECT_EQ(*ChecksumOf(*app.fm), loaded);

  // Both configuration words count.
  app.fm->Config.FFuse[2] -= 4;
  EXPECT_EQ(ChecksumOf(*app.fm)->Sum, loaded.Sum - 4);
}

TEST(ImageChecksum, TakesAShortIdAsTheHexFileHoldsIt) {
  ChipApp app("18F452");
  ASSERT_TRUE(app.Load(kHexData + "p18f452.hex"));
  // The full eight digits. The short text below stands for its last four, with F filled in on the
  // left, so both must give the same sum and CRC.
  app.fm->FuseEditFM.IDedit.Text = "FFFFABCD";
  const TImageChecksum full = *ChecksumOf(*app.fm);
  app.fm->FuseEditFM.IDedit.Text = "ABCD";
  EXPECT_EQ(*ChecksumOf(*app.fm), full);
}

TEST(ImageChecksum, NoneWithoutData) {
  ChipApp app("16F88");
  // Selecting a chip alone loads no data, so there is nothing to sum.
  EXPECT_FALSE(ChecksumOf(*app.fm));
  // A blank image has one: every word erased, configuration words erased.
  app.fm->ResetCodeMemory(true, true);
  auto blank = ChecksumOf(*app.fm);
  ASSERT_TRUE(blank);
  // 0x1000 ROM words and 2 configuration words, each 0x3FFF: 0x1002 * 0x3FFF = 0x4006FFE, of which
  // the low 16 bits, 0x6FFE, remain.
  EXPECT_EQ(blank->Sum, (0x1000 * 0x3FFF + 2 * 0x3FFF) & 0xFFFF);
  // Nor one with what cannot be summed: an ID digit that is not hex.
  app.fm->FuseEditFM.IDedit.Text = "12X4";
  EXPECT_FALSE(ChecksumOf(*app.fm));
}

// ------------------------------------------------------------ serial numbers

namespace {

// Sets only the memory sizes, the erased word and the calibration flag, and leaves the other
// fields as a new record has them. No chip file is needed.
TChipRecord Chip(int romBlank, int romSize, int eepromSize, bool calWord = false) {
  TChipRecord chip;
  chip.FRomBlank = romBlank;
  chip.FRomSize = romSize;
  chip.FEepromSize = eepromSize;
  chip.FCalWord = calWord;
  return chip;
}
// One chip per core width. The erased word gives the width, and only the 12-bit chip has a
// calibration word, which takes the last ROM cell, 0x1FF.
const TChipRecord k12Bit = Chip(0xFFF, 0x200, 0, true);
const TChipRecord k14Bit = Chip(0x3FFF, 0x400, 0x80);
const TChipRecord k16Bit = Chip(0xFFFF, 0x4000, 0x100);

// Every cell holds its erased value. A serial number may go on such cells without leave to
// overwrite, as any other value counts as data of the file.
TMemoryImage BlankImage(const TChipRecord& chip) {
  TMemoryImage image;
  image.FRomData.assign(chip.FRomSize, chip.FRomBlank);
  image.FEepromData.assign(chip.FEepromSize, 255);
  return image;
}

// The defaults are the most significant byte first and no overwriting.
TSerialPlace Place(TSerialForm form, int address, int width, bool littleEndian = false, bool overwrite = false) {
  return TSerialPlace{form, address, width, littleEndian, overwrite};
}

}  // namespace

TEST(SerialNumber, SeriesText) {
  struct Case {
    const char* Text;
    bool Ok;
    TSerialSeries Series;
  };
  // The start alone means a step of 1, and 0x marks hex for either number. 18446744073709551615 is
  // the largest 64-bit value, and one more is refused rather than wrapped.
  const Case cases[] = {
      {"1000", true, {1000, 1}},
      {"0x10:0x10", true, {16, 16}},
      {"0X1f:3", true, {31, 3}},
      {"18446744073709551615", true, {UINT64_MAX, 1}},
      {"18446744073709551616", false, {}},
      {"5:0", false, {}},
      {"", false, {}},
      {"-1", false, {}},
      {"12a", false, {}},
      {"0x", false, {}},
      {"1:2:3", false, {}},
      {"1:", false, {}},
      {" 1", false, {}},
  };
  for (const Case& c : cases) {
    // Filled with values no case expects, so a parser that reports success without setting the
    // series is caught.
    TSerialSeries series{7, 7};
    std::string error;
    EXPECT_EQ(ParseSerialSeries(c.Text, series, error), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(series, c.Series) << c.Text;
    } else {
      // A refusal must always come with a reason for the user.
      EXPECT_FALSE(error.empty()) << c.Text;
    }
  }
  std::string error;
  TSerialSeries series;
  // A step of 0 would give every chip the same number.
  ParseSerialSeries("5:0", series, error);
  EXPECT_EQ(error, "The serial number step must be at least 1");
}

TEST(SerialNumber, FormsAndDefaultWidth) {
  TSerialForm form = TSerialForm::Retlw;
  std::string error;
  for (TSerialForm f : {TSerialForm::Retlw, TSerialForm::Word, TSerialForm::Eeprom}) {
    // Name and parser must agree, so each form is turned into its name and read back.
    EXPECT_TRUE(ParseSerialForm(SerialFormName(f), form, error));
    EXPECT_EQ(form, f);
  }
  // The names are case-sensitive, and the message repeats the text as it was given.
  EXPECT_FALSE(ParseSerialForm("RETLW", form, error));
  EXPECT_EQ(error, "Invalid serial number form \"RETLW\": give retlw, word or eeprom");

  EXPECT_EQ(DefaultSerialWidth(0), 2);
  EXPECT_EQ(DefaultSerialWidth(0xFFFF), 2);
  // The width is the number of bytes needed but at least 2: 0xFFFF still fits in 2, and 0x10000
  // needs 3.
  EXPECT_EQ(DefaultSerialWidth(0x10000), 3);
  EXPECT_EQ(DefaultSerialWidth(UINT64_MAX), 8);
}

TEST(SerialNumber, PlacedIntoTheImageInEachForm) {
  struct Case {
    const char* What;
    // Refers to one of the constants above, which outlive the table.
    const TChipRecord& Chip;
    TSerialPlace Place;
    uint64_t Number;
    std::vector<int> Cells;  // from the address on
  };
  // As retlw each byte takes one word beside the core's instruction bits: 1000 is 0x03E8 and gives
  // 0x3403, 0x34E8. As words the bits are packed to the core's width from the low end: 0xABCD on
  // 12 bits gives 0xBCD with 0xA before it, and eight bytes need six words, the first holding only
  // 4 bits. In EEPROM each byte has its own cell.
  const Case cases[] = {
      {"12-bit retlw", k12Bit, Place(TSerialForm::Retlw, 0x10, 2), 0x1234, {0x812, 0x834}},
      {"14-bit retlw", k14Bit, Place(TSerialForm::Retlw, 0x3FE, 2), 1000, {0x3403, 0x34E8}},
      {"14-bit retlw, little-endian",
       k14Bit,
       Place(TSerialForm::Retlw, 0, 3, true),
       0x0A0B0C,
       {0x340C, 0x340B, 0x340A}},
      {"16-bit retlw", k16Bit, Place(TSerialForm::Retlw, 0x3FFF, 1), 0xAB, {0x0CAB}},
      {"12-bit words", k12Bit, Place(TSerialForm::Word, 0x1FD, 2), 0xABCD, {0xA, 0xBCD}},
      {"12-bit words, eight bytes",
       k12Bit,
       Place(TSerialForm::Word, 0, 8),
       UINT64_MAX,
       {0xF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF}},
      {"14-bit words", k14Bit, Place(TSerialForm::Word, 0x20, 3), 0x123456, {0x48, 0x3456}},
      {"16-bit words", k16Bit, Place(TSerialForm::Word, 0x100, 4), 0x12345678, {0x1234, 0x5678}},
      {"16-bit words, little-endian", k16Bit, Place(TSerialForm::Word, 0x100, 4, true), 0x12345678, {0x5678, 0x1234}},
      {"14-bit EEPROM", k14Bit, Place(TSerialForm::Eeprom, 0x7D, 3), 0x0A0B0C, {10, 11, 12}},
      {"16-bit EEPROM, little-endian", k16Bit, Place(TSerialForm::Eeprom, 0, 2, true), 0x0102, {2, 1}},
  };
  for (const Case& c : cases) {
    TMemoryImage image = BlankImage(c.Chip);
    // A copy of the blank image with only the expected cells changed. Comparing whole images also
    // catches a write outside the place.
    TMemoryImage expected = image;
    for (size_t i = 0; i < c.Cells.size(); ++i)
      if (c.Place.Form == TSerialForm::Eeprom)
        expected.FEepromData[c.Place.Address + i] = static_cast<uint8_t>(c.Cells[i]);
      else
        expected.FRomData[c.Place.Address + i] = static_cast<uint16_t>(c.Cells[i]);
    // An empty text means that the number was placed, any other text is the reason it was not.
    EXPECT_EQ(PlaceSerial(c.Place, c.Number, c.Chip, image), "") << c.What;
    EXPECT_EQ(image.FRomData, expected.FRomData) << c.What;
    EXPECT_EQ(image.FEepromData, expected.FEepromData) << c.What;
  }
}

TEST(SerialNumber, RefusedWithTheReasonAndTheImageUnchanged) {
  // The used cells lie inside the places tried below, not at their start: 0x11 in 0x10 to 0x11,
  // and 0x41 in 0x40 to 0x43. So every cell has to be looked at, and the message must name the one
  // that is taken.
  TMemoryImage withData = BlankImage(k14Bit);
  withData.FRomData[0x11] = 0x3000;
  withData.FEepromData[0x41] = 0;
  struct Case {
    const char* What;
    const TChipRecord& Chip;
    // A reference, so the table holds no copies. The empty image in the last case is a temporary,
    // which the braces keep alive as long as the table.
    const TMemoryImage& Image;
    TSerialPlace Place;
    uint64_t Number;
    const char* Reason;
  };
  const TMemoryImage blank12 = BlankImage(k12Bit), blank14 = BlankImage(k14Bit);
  // The calibration case allows overwriting and is refused all the same: two retlw words from
  // 0x1FE reach 0x1FF, and that word is protected in any case.
  const Case cases[] = {
      {"past the ROM", k14Bit, blank14, Place(TSerialForm::Retlw, 0x3FF, 2), 1,
       "The serial number (2 words from 0x03FF) does not fit in the ROM (0x0000 to 0x03FF)"},
      {"below the ROM", k14Bit, blank14, Place(TSerialForm::Word, -1, 1), 1,
       "The serial number (1 word from -0x0001) does not fit in the ROM (0x0000 to 0x03FF)"},
      {"past the EEPROM", k14Bit, blank14, Place(TSerialForm::Eeprom, 0x7F, 2), 1,
       "The serial number (2 bytes from 0x007F) does not fit in the EEPROM (0x0000 to 0x007F)"},
      {"no EEPROM", k12Bit, blank12, Place(TSerialForm::Eeprom, 0, 2), 1,
       "The chip has no EEPROM for the serial number"},
      {"on the file's word", k14Bit, withData, Place(TSerialForm::Retlw, 0x10, 2), 1,
       "The serial number would overwrite data of the file at ROM 0x0011"},
      {"on the file's byte", k14Bit, withData, Place(TSerialForm::Eeprom, 0x40, 4), 1,
       "The serial number would overwrite data of the file at EEPROM 0x0041"},
      {"on the calibration word", k12Bit, blank12, Place(TSerialForm::Retlw, 0x1FE, 2, false, true), 1,
       "The serial number would overwrite the calibration word at 0x01FF"},
      {"too wide", k14Bit, blank14, Place(TSerialForm::Retlw, 0, 2), 0x10000,
       "The serial number 65536 does not fit in 2 bytes"},
      {"too wide for one byte", k14Bit, blank14, Place(TSerialForm::Eeprom, 0, 1), 256,
       "The serial number 256 does not fit in 1 byte"},
      {"no width", k14Bit, blank14, Place(TSerialForm::Retlw, 0, 0), 0,
       "The serial number's width must be 1 to 8 bytes, not 0"},
      {"too much width", k14Bit, blank14, Place(TSerialForm::Retlw, 0, 9), 0,
       "The serial number's width must be 1 to 8 bytes, not 9"},
      {"no data", k14Bit, TMemoryImage{}, Place(TSerialForm::Retlw, 0, 2), 1,
       "There is no data to put the serial number in"},
  };
  for (const Case& c : cases) {
    // Works on a copy, so the case's own image stays as the measure for "unchanged".
    TMemoryImage image = c.Image;
    EXPECT_EQ(PlaceSerial(c.Place, c.Number, c.Chip, image), c.Reason) << c.What;
    EXPECT_EQ(image.FRomData, c.Image.FRomData) << c.What;
    EXPECT_EQ(image.FEepromData, c.Image.FEepromData) << c.What;
  }
  // The check before the first chip gives the same reasons.
  EXPECT_EQ(CheckSerialPlace(Place(TSerialForm::Retlw, 0x10, 2), k14Bit, withData),
            "The serial number would overwrite data of the file at ROM 0x0011");
  // Allowed to overwrite, the file's cells take the number.
  TMemoryImage image = withData;
  // 0x0102 becomes 0x3401 at 0x10 and 0x3402 at 0x11, where the file's word was.
  EXPECT_EQ(PlaceSerial(Place(TSerialForm::Retlw, 0x10, 2, false, true), 0x0102, k14Bit, image), "");
  EXPECT_EQ(image.FRomData[0x11], 0x3402);
}

// ------------------------------------------------------ the serial number file

namespace {

// A step of 10 leaves numbers in between, such as 1015, that do not belong to the series and can
// be told apart.
const TSerialSeries kSeries{1000, 10};

// Plays a run of chips that all succeed. It stops at the first error and returns the numbers so
// far, so the caller's comparison fails as well.
std::vector<uint64_t> TakeAndCommit(TSerialState& state, int count) {
  std::vector<uint64_t> numbers;
  for (int i = 0; i < count; ++i) {
    uint64_t number = 0;
    std::string error;
    if (!state.Take(number, error) || !state.Commit(number, error)) {
      ADD_FAILURE() << error;
      break;
    }
    numbers.push_back(number);
  }
  return numbers;
}

// The series' numbers from the start, count of them.
std::set<uint64_t> Series(const TSerialSeries& series, int count) {
  std::set<uint64_t> numbers;
  // The factor is widened to 64 bits before multiplying, as the numbers are 64 bits wide.
  for (int i = 0; i < count; ++i) numbers.insert(series.Start + static_cast<uint64_t>(i) * series.Step);
  return numbers;
}

// Runs body in a child process; its exit status.
int InChild(const std::function<int()>& body) {
  // The child shares no memory with the test after the fork, so it can report only by its exit
  // status or through files.
  pid_t child = fork();
  // _exit skips the exit handlers and buffers the child inherited, which would otherwise run or be
  // written twice.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  // A death by signal is folded into the status as 128 plus the signal, so SIGKILL reads as 137
  // and differs from the small codes the bodies return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(SerialState, ContinuesAfterARestartWithoutRepeatOrSkip) {
  TempDir dir;
  const std::string path = dir.Path + "serial.txt";
  {
    // The inner block ends this object's life, which stands for the program being closed.
    TSerialState state(path, kSeries);
    EXPECT_EQ(TakeAndCommit(state, 3), (std::vector<uint64_t>{1000, 1010, 1020}));
  }
  TSerialState again(path, kSeries);
  EXPECT_EQ(TakeAndCommit(again, 2), (std::vector<uint64_t>{1030, 1040}));
  // Five numbers are used, so next is 1000 + 5 * 10 = 1050. Committed numbers leave no lines of
  // their own.
  EXPECT_EQ(dir.Read("serial.txt"), "quenzil serial numbers 1\r\nseries 1000:10\r\nnext 1050\r\n");
}

TEST(SerialState, AFailedChipsNumberGoesToTheNextChip) {
  TempDir dir;
  TSerialState state(dir.Path + "serial.txt", kSeries);
  uint64_t first = 0, second = 0, third = 0;
  std::string error;
  ASSERT_TRUE(state.Take(first, error));
  ASSERT_TRUE(state.Take(second, error));
  // 1000 comes back while 1010 is used. The next Take gives 1000 again before it goes on to 1020.
  ASSERT_TRUE(state.GiveBack(first, error));
  ASSERT_TRUE(state.Commit(second, error));
  // A restart in between keeps the returned number.
  TSerialState again(dir.Path + "serial.txt", kSeries);
  ASSERT_TRUE(again.Take(third, error));
  EXPECT_EQ(third, first);
  EXPECT_EQ(TakeAndCommit(again, 1), std::vector<uint64_t>{1020});
  // A number is ended once.
  ASSERT_TRUE(again.Commit(third, error));
  // The first Commit removed the reservation, so a second one finds nothing to end.
  EXPECT_FALSE(again.Commit(third, error));
  EXPECT_EQ(error, "The serial number 1000 is not reserved in " + dir.Path + "serial.txt");
}

TEST(SerialState, RefusesADamagedFileOrAnotherSeries) {
  TempDir dir;
  // Ends the reasons for lines that are well formed but contradict the series. Lines that cannot
  // be read are reported without it.
  const std::string kMend =
      ". Set next to the first number of the series after the highest one the log shows, and keep only returned "
      "lines of numbers the log shows no chip got";
  const std::string header = "quenzil serial numbers 1\r\n";
  struct Case {
    std::string Text;
    std::string Reason;  // after "The serial number file PATH "
  };
  // The faulty lines differ by as little as one character: "1O50" has a letter O in place of the
  // zero. Line numbers in the reasons count from 1, the header being the first.
  const Case cases[] = {
      {"", "is damaged: it lacks its series line"},
      {"next 5\r\n", "is damaged at line 1: \"next 5\""},
      {header + "series 1000:10\r\n", "is damaged: it lacks its next line"},
      {header + "series 1000:10\r\nnext 1O50\r\n", "is damaged at line 3: \"next 1O50\""},
      {header + "series 1000:10\r\nnext 1050\r\nnext 1060\r\n", "is damaged at line 4: \"next 1060\""},
      {header + "series 1000\r\nnext 1050\r\n", "is damaged at line 2: \"series 1000\""},
      {header + "series 1000:10\r\nnext 1050\r\nreturned 1010\r\nreturned 1010\r\n",
       "is damaged at line 5: \"returned 1010\""},
      {header + "series 1000:10\r\nnext 1050\r\nreserved 1010\r\n", "is damaged at line 4: \"reserved 1010\""},
      {header + "series 1000:10\r\nnext 1050\r\nwhatever\r\n", "is damaged at line 4: \"whatever\""},
      {header + "series 2000:1\r\nnext 2005\r\n",
       "belongs to the series 2000:1, not 1000:10: give that series, or remove the file to start a new one"},
      // States that would hand a number out twice.
      {header + "series 1000:10\r\nnext 1000\r\nreturned 1010\r\n",
       "is damaged at line 4: \"returned 1010\": the number is not below next, which would hand it out again" + kMend},
      {header + "series 1000:10\r\nnext 1050\r\nreturned 1020\r\nreserved 1050 1\r\n",
       "is damaged at line 5: \"reserved 1050 1\": the number is not below next, which would hand it out again" +
           kMend},
      {header + "series 1000:10\r\nnext 1050\r\nreturned 1015\r\n",
       "is damaged at line 4: \"returned 1015\": the number is not one of the series 1000:10" + kMend},
      {header + "series 1000:10\r\nnext 1050\r\nreserved 990 1 5\r\n",
       "is damaged at line 4: \"reserved 990 1 5\": the number is not one of the series 1000:10" + kMend},
      {header + "series 1000:10\r\nnext 1055\r\n",
       "is damaged at line 3: \"next 1055\": next is not a number of the series 1000:10" + kMend},
      {header + "series 1000:10\r\nnext 990\r\n",
       "is damaged at line 3: \"next 990\": next is not a number of the series 1000:10" + kMend},
      {header + "series 1000:10\r\nnext none\r\nreturned 1005\r\n",
       "is damaged at line 4: \"returned 1005\": the number is not one of the series 1000:10" + kMend},
      {header + "series 1000:10\r\nnext 1050\r\nreserved 1010 1 x\r\n", "is damaged at line 4: \"reserved 1010 1 x\""},
  };
  for (const Case& c : cases) {
    // Each case writes the same file anew, so no state carries over from the one before.
    const std::string path = dir.Write("serial.txt", c.Text);
    TSerialState state(path, kSeries);
    uint64_t number = 0;
    std::string error;
    EXPECT_FALSE(state.Take(number, error)) << c.Text;
    EXPECT_EQ(error, "The serial number file " + path + " " + c.Reason) << c.Text;
    // A refused file is left byte for byte as it was, so the user can still mend it.
    EXPECT_EQ(dir.Read("serial.txt"), c.Text);
  }
}

// The last number of the 64-bit range is handed out too; then the series is
// used up.
TEST(SerialState, HandsOutTheRangesLastNumberThenStops) {
  TempDir dir;
  // Starts 10 below the largest value, so a step of 5 reaches it exactly with the third number.
  // One more step would wrap round to a small number.
  TSerialState state(dir.Path + "serial.txt", TSerialSeries{UINT64_MAX - 10, 5});
  EXPECT_EQ(TakeAndCommit(state, 3), (std::vector<uint64_t>{UINT64_MAX - 10, UINT64_MAX - 5, UINT64_MAX}));
  uint64_t number = 0;
  std::string error;
  EXPECT_FALSE(state.Take(number, error));
  EXPECT_EQ(error, "The serial numbers of the series 18446744073709551605:5 are used up");
  // "none" stands in the place of the next number, which could not be written as a 64-bit value.
  EXPECT_EQ(dir.Read("serial.txt"), "quenzil serial numbers 1\r\nseries 18446744073709551605:5\r\nnext none\r\n");
}

// A reservation names its process by ID and start time: a process that got
// the ID later is not the one that reserved the number.
TEST(SerialState, AReusedProcessIdKeepsNoNumber) {
  TempDir dir;
  // The reservations have to name a process that is running, and this one surely is.
  const std::string self = std::to_string(getpid());
  // This process's ID with a start long before it began; and with no start,
  // as older files hold it, which is taken for this process.
  const std::string path =
      dir.Write("serial.txt", "quenzil serial numbers 1\r\nseries 1000:10\r\nnext 1030\r\nreserved 1010 " + self +
                                  " 1\r\nreserved 1020 " + self + "\r\n");
  TSerialState state(path, kSeries);
  // 1010 is free, since its start time does not match this process. 1020 counts as held by a live
  // process and is passed over, so the second number is next, 1030.
  EXPECT_EQ(TakeAndCommit(state, 2), (std::vector<uint64_t>{1010, 1030}));
  EXPECT_NE(dir.Read("serial.txt").find("reserved 1020 " + self + "\r\n"), std::string::npos);
}

// Waiting for another process's lock says who holds it, can be given up,
// and ends with the number once the holder lets go.
TEST(SerialState, AWaitForTheLockSaysWhoHoldsItAndCanBeGivenUp) {
  TempDir dir;
  const std::string path = dir.Path + "serial.txt";
  // The lock lies on a file of its own beside the serial number file. flock belongs to the open
  // file and not to the process, so this descriptor shuts out the state object even within one
  // process.
  const int holder = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // The holder leaves its process ID in the lock file, and the waiting side reads it from there to
  // name the holder.
  ASSERT_EQ(write(holder, "4242\n", 5), 5);
  TSerialState state(path, kSeries);
  std::vector<std::string> holders;
  std::vector<int> waited;
  state.OnWait = [&](const std::string& who, int ms) {
    holders.push_back(who);
    waited.push_back(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // False gives up the wait. With the third call three holders are recorded, so the wait ends
    // there.
    return holders.size() < 3;
  };
  uint64_t number = 0;
  std::string error;
  EXPECT_FALSE(state.Take(number, error));
  EXPECT_EQ(error, TSerialState::Cancelled());
  EXPECT_EQ(holders, std::vector<std::string>(3, "process 4242"));
  // The first call comes at once with 0 ms. The sleep of 20 ms in each call makes the later times
  // grow.
  EXPECT_TRUE(waited[0] == 0 && waited[1] >= 20 && waited[2] > waited[1]);
  // Without the lock nothing may be written, so the file does not exist yet.
  EXPECT_FALSE(dir.Exists("serial.txt"));

  state.OnWait = [&](const std::string&, int ms) {
    // Lets go only after a first call with 0 ms, so the wait really has to try again before it
    // gets the lock.
    if (ms > 0) flock(holder, LOCK_UN);
    return true;
  };
  EXPECT_TRUE(state.Take(number, error)) << error;
  EXPECT_EQ(number, 1000u);
  close(holder);
}

// What cannot be locked as it is written, or would hold the run, is refused
// before anything is read or written.
TEST(SerialState, RefusesAFileThatIsNoSingleRegularFile) {
  TempDir dir;
  // With no writer, opening this pipe to read would block. The state has to look at the kind of
  // file first.
  ASSERT_EQ(mkfifo((dir.Path + "fifo").c_str(), 0666), 0);
  dir.Write("one", "");
  // Two names for one file cannot be told apart by path, so a lock made beside one name would not
  // cover the other.
  ASSERT_EQ(link((dir.Path + "one").c_str(), (dir.Path + "two").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir.Path + "dangling").c_str()), 0);
  // The empty name leaves just the path of the temporary folder, which makes the folder case.
  const std::pair<std::string, std::string> cases[] = {
      {"fifo", "it is a named pipe, not a regular file"},
      {"two", "it has 2 names (hard links): keep one, or use a symbolic link"},
      {"", "it is a folder, not a regular file"},
  };
  // If the code did block, the signal would end the test program after 20 seconds instead of
  // leaving it hanging.
  alarm(20);  // a pipe opened to read blocks until a writer comes
  for (const auto& [name, why] : cases) {
    TSerialState state(dir.Path + name, kSeries);
    uint64_t number = 0;
    std::string error;
    EXPECT_FALSE(state.Take(number, error)) << name;
    EXPECT_EQ(error, "The serial number file " + dir.Path + name + " cannot be used: " + why);
  }
  alarm(0);
  // Still empty: the file with two names was refused before anything was written to it.
  EXPECT_EQ(dir.Read("one"), "");
  // A link to a file still to be made makes that file.
  TSerialState state(dir.Path + "dangling", kSeries);
  // Unlike a hard link, a symbolic link leads to one real name, so it is followed and its target
  // is created.
  EXPECT_EQ(TakeAndCommit(state, 1), std::vector<uint64_t>{1000});
  EXPECT_EQ(dir.Read("missing"), "quenzil serial numbers 1\r\nseries 1000:10\r\nnext 1010\r\n");
}

TEST(SerialState, ProcessesSharingTheFileNeverGetTheSameNumber) {
  TempDir dir;
  const std::string path = dir.Path + "serial.txt";
  // Each process reaches the file by another name: links to it and to its folder.
  ASSERT_EQ(symlink("serial.txt", (dir.Path + "link.txt").c_str()), 0);
  ASSERT_EQ(symlink(".", (dir.Path + "folder").c_str()), 0);
  // All four names lead to one file. Unless they also lead to one lock, two processes could read
  // the same next number at once.
  const std::string names[] = {path, dir.Path + "link.txt", dir.Path + "folder/serial.txt",
                               dir.Path + "folder/link.txt"};
  // Together 4 * 25 = 100 successful chips, the count checked after the children have ended.
  const int kProcesses = 4, kChips = 25;
  // The children report their used numbers through this pipe. Writes of 8 bytes are small enough
  // to stay whole when several processes write at once.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      TSerialState state(names[p], kSeries);
      // Every third chip fails and gives its number back.
      for (int done = 0, tries = 0; done < kChips; ++tries) {
        uint64_t number = 0;
        std::string error;
        if (!state.Take(number, error)) _exit(1);
        // Tries 2, 5, 8 and so on fail. They are not counted as done, so every process still ends
        // with its full number of successes.
        const bool fails = tries % 3 == 2;
        if (!(fails ? state.GiveBack(number, error) : state.Commit(number, error))) _exit(1);
        // Sent only after the commit, so the parent sees just the numbers that chips really kept.
        if (!fails && write(fds[1], &number, sizeof number) != sizeof number) _exit(1);
        done += fails ? 0 : 1;
      }
      _exit(0);
    }
    children.push_back(child);
  }
  // The parent must close its own writing end, or the read below would never see the end of the
  // data.
  close(fds[1]);
  // A multiset keeps repeats, so its size can be compared with that of the plain set to find a
  // number used twice.
  std::multiset<uint64_t> used;
  // Runs until every child has closed the pipe by exiting, before any of them is waited for, so no
  // child can block on a full pipe.
  for (uint64_t number; read(fds[0], &number, sizeof number) == sizeof number;) used.insert(number);
  close(fds[0]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(used.size(), static_cast<size_t>(kProcesses * kChips));
  std::set<uint64_t> distinct(used.begin(), used.end());
  EXPECT_EQ(distinct.size(), used.size()) << "a number was handed out twice";
  // What is not used lies in the file as returned: the series has no gap.
  TStringList lines;
  ASSERT_TRUE(LoadLinesFromFile(path, lines));
  // Used and returned numbers together must be the whole series up to next. If next is 2010, the
  // series has 101 numbers: 100 used and one returned.
  std::set<uint64_t> all = distinct;
  uint64_t next = 0;
  for (const std::string& line : lines) {
    if (line.rfind("returned ", 0) == 0) all.insert(std::stoull(line.substr(9)));
    if (line.rfind("next ", 0) == 0) next = std::stoull(line.substr(5));
    // Every number was committed or given back, so no reservation may be left.
    EXPECT_NE(line.rfind("reserved", 0), 0u) << line;
  }
  EXPECT_EQ(all, Series(kSeries, static_cast<int>((next - kSeries.Start) / kSeries.Step)));
}

TEST(SerialState, AProcessKilledWhileProgrammingLeavesItsNumberToTheNext) {
  TempDir dir;
  const std::string path = dir.Path + "serial.txt";
  // Killed between chips: the next process goes on where it stopped.
  EXPECT_EQ(InChild([&] {
              TSerialState state(path, kSeries);
              TakeAndCommit(state, 3);
              // SIGKILL cannot be caught, so no destructor runs and nothing is tidied up, as in a
              // real crash.
              raise(SIGKILL);
              // Never reached, but the function has to return an int.
              return 0;
            }),
            128 + SIGKILL);
  // Killed with a chip in the socket: that chip never got its number.
  EXPECT_EQ(InChild([&] {
              TSerialState state(path, kSeries);
              uint64_t number = 0;
              std::string error;
              // Takes 1030 and dies without ending it, so the file keeps a reservation of a
              // process that is gone.
              state.Take(number, error);
              raise(SIGKILL);
              return 0;
            }),
            128 + SIGKILL);
  TSerialState state(path, kSeries);
  // The dead process's 1030 comes first, then the series goes on with 1040.
  EXPECT_EQ(TakeAndCommit(state, 2), (std::vector<uint64_t>{1030, 1040}));
}

// ----------------------------------------------------------- production log

namespace {

// Sets the local time zone for one test.
class TimeZone {
 public:
  // Changes the environment of the whole process, so the object has to be local to the test, and
  // its destructor puts the old zone back.
  explicit TimeZone(const char* zone) {
    // Copied into a string at once, as the pointer from getenv may no longer hold after setenv.
    if (const char* old = getenv("TZ")) FOld = old;
    setenv("TZ", zone, 1);
    // Makes the time functions take up the new value of TZ.
    tzset();
  }
  ~TimeZone() {
    // A variable that was not set is removed again rather than set to an empty text, which would
    // be a zone setting of its own.
    if (FOld) {
      setenv("TZ", FOld->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> FOld;
};

const std::time_t kTime = 1797410467;  // 2026-12-16T08:41:07Z

// A complete entry whose outcome alone varies. An empty area and the address -1 give empty fields
// in the line.
TLogEntry Entry(TOutcomeKind kind, const std::string& area = "", int address = -1) {
  TLogEntry entry;
  entry.Time = kTime;
  entry.Port = "/dev/ttyUSB0";
  entry.Board = "Quenzil";
  entry.Chip = "16F88";
  entry.File = "blink.hex";
  entry.Checksum = "0x9A78";
  entry.Crc32 = "0x8E9E6AA1";
  entry.Serial = "1000";
  entry.Operation = "program";
  entry.Outcome.Kind = kind;
  entry.Outcome.Area = area;
  entry.Outcome.Address = address;
  // Written with two decimals, so the lines show 12.35.
  entry.Seconds = 12.345;
  entry.ChipChecksum = "0x9A7B";
  entry.ChipCrc32 = "0x5D2C9E10";
  return entry;
}

// An array and not a pointer, so sizeof gives its length in bytes with the closing zero, which the
// size limit test below builds on.
const char kHeader[] =
    "time,port,board,chip,file,checksum,crc32,serial,operation,result,failure_kind,failure_area,"
    "failure_address,duration_s,chip_checksum,chip_crc32\r\n";

}  // namespace

TEST(ProductionLog, LocalTimeWithItsOffset) {
  // The sign in TZ is the reverse of the one in the time stamp: "CET-1" lies east and gives
  // +01:00, "EST5" lies west and gives -05:00.
  const std::pair<const char*, const char*> cases[] = {
      {"UTC0", "2026-12-16T08:41:07+00:00"},
      {"CET-1", "2026-12-16T09:41:07+01:00"},
      {"IST-5:30", "2026-12-16T14:11:07+05:30"},
      {"EST5", "2026-12-16T03:41:07-05:00"},
  };
  for (auto [zone, text] : cases) {
    // Made anew in each round, so every zone is undone before the next one is set.
    TimeZone tz(zone);
    EXPECT_EQ(IsoLocalTime(kTime), text) << zone;
  }
}

TEST(ProductionLog, QuotesWhatCsvNeedsQuoted) {
  // A comma, a quote, a line break or a blank at either end calls for quotes. Quotes inside are
  // doubled, and a blank in the middle needs nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"blink.hex", "blink.hex"},   {"", ""},
      {"a,b.hex", "\"a,b.hex\""},   {"say \"hi\".hex", "\"say \"\"hi\"\".hex\""},
      {"a\nb", "\"a\nb\""},         {"a\rb", "\"a\rb\""},
      {" lead", "\" lead\""},       {"trail ", "\"trail \""},
      {"in between", "in between"},
  };
  for (auto [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

TEST(ProductionLog, HeaderOnceThenALinePerChip) {
  TimeZone tz("CET-1");
  TempDir dir;
  const std::string path = dir.Path + "log.csv";
  std::string error;
  {
    // The block closes the log, so the second object opens a file that already has its header and
    // must add only a line.
    TProductionLog log;
    ASSERT_TRUE(log.Open(path, error)) << error;
    ASSERT_TRUE(log.Append(Entry(TOutcomeKind::Completed), error)) << error;
    // The address 0x41 is written with four digits as 0x0041, and the kind, area and address fill
    // the three failure columns that stay empty for "ok".
    TLogEntry entry = Entry(TOutcomeKind::Difference, "EEPROM", 0x41);
    entry.File = "my, \"best\" file.hex";
    ASSERT_TRUE(log.Append(entry, error)) << error;
  }
  TProductionLog again;
  ASSERT_TRUE(again.Open(path, error)) << error;
  ASSERT_TRUE(again.Append(Entry(TOutcomeKind::NoBoard), error)) << error;
  EXPECT_EQ(dir.Read("log.csv"),
            std::string(kHeader) +
                "2026-12-16T09:41:07+01:00,/dev/ttyUSB0,Quenzil,16F88,blink.hex,0x9A78,0x8E9E6AA1,1000,program,ok,,,,"
                "12.35,0x9A7B,0x5D2C9E10\r\n"
                "2026-12-16T09:41:07+01:00,/dev/ttyUSB0,Quenzil,16F88,\"my, \"\"best\"\" file.hex\",0x9A78,0x8E9E6AA1,"
                "1000,program,failed,difference,EEPROM,0x0041,12.35,0x9A7B,0x5D2C9E10\r\n"
                "2026-12-16T09:41:07+01:00,/dev/ttyUSB0,Quenzil,16F88,blink.hex,0x9A78,0x8E9E6AA1,1000,program,"
                "failed,no-board,,,12.35,0x9A7B,0x5D2C9E10\r\n");
}

TEST(ProductionLog, EachFailureKindByItsName) {
  // Completed is not in the list, since it is logged as "ok" with no kind. A new kind has to be
  // added here by hand.
  for (TOutcomeKind kind :
       {TOutcomeKind::NothingToDo, TOutcomeKind::Unsupported, TOutcomeKind::Difference, TOutcomeKind::WriteFailure,
        TOutcomeKind::NotBlank, TOutcomeKind::Refused, TOutcomeKind::Cancelled, TOutcomeKind::DataError,
        TOutcomeKind::NoBoard, TOutcomeKind::UnknownRequest, TOutcomeKind::WrongBoard}) {
    EXPECT_NE(
        LogLine(Entry(kind, "ROM", 0x123)).find(",program,failed," + OutcomeKindName(kind) + ",ROM,0x0123,12.35,"),
        std::string::npos)
        << OutcomeKindName(kind);
  }
}

// A name may be anything a file name can be: in the log it is neither a
// spreadsheet formula nor a terminal escape.
TEST(ProductionLog, NamesBecomeNeitherFormulasNorEscapes) {
  // A leading =, +, - or @ gets an apostrophe, but the same characters further on stay. Each
  // control character becomes one '?'. The bytes C2 9B are a single control character in UTF-8,
  // while C3 A9 is a letter and is kept. Its literal is split because the digits 31 would
  // otherwise join the hex escape.
  const std::pair<std::string, std::string> cases[] = {
      {"=1+2\x1b]0;x\x07.hex", "'=1+2?]0;x?.hex"},
      {"+A1.hex", "'+A1.hex"},
      {"-2+3.hex", "'-2+3.hex"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"a=b-c.hex", "a=b-c.hex"},
      {"two\nlines\r\t", "two?lines??"},
      {"\xC2\x9B"
       "31m",
       "?31m"},
      {"caf\xC3\xA9.hex", "caf\xC3\xA9.hex"},
      {"=a,b", "\"'=a,b\""},
  };
  for (const auto& [text, field] : cases) {
    TLogEntry entry = Entry(TOutcomeKind::Difference, text, 1);
    // The same text goes into four neighbouring columns, and into the failure area through Entry,
    // so all five must be treated alike.
    entry.Port = entry.Board = entry.Chip = entry.File = text;
    const std::string line = LogLine(entry);
    const std::string four = field + "," + field + "," + field + "," + field + ",";
    // The time stamp takes 25 characters and its comma one, so the port column starts at 26.
    EXPECT_EQ(line.substr(26, four.size()), four) << line;
    EXPECT_NE(line.find(",difference," + field + ",0x0001,"), std::string::npos) << line;
  }
}

// A pipe, a folder or a device is no log: refused at once, never waited on.
TEST(ProductionLog, OnlyARegularFileIsALog) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.Path + "fifo").c_str(), 0666), 0);
  // /dev/full is a device, so it can be opened but is no regular file.
  const std::pair<std::string, std::string> cases[] = {
      {dir.Path + "fifo", "a named pipe"},
      {dir.Path, "a folder"},
      {"/dev/full", "not a regular file"},
  };
  // As with the serial number file, the signal ends a blocked test. It is called off after the
  // loop.
  alarm(20);  // a pipe opened to write blocks until a reader comes
  for (const auto& [path, what] : cases) {
    TProductionLog log;
    std::string error;
    EXPECT_FALSE(log.Open(path, error)) << path;
    EXPECT_EQ(error, "Cannot use " + path + " as the log: it is " + what + "; give a regular file");
  }
  alarm(0);
}

TEST(ProductionLog, AFailedWriteIsReported) {
  TProductionLog full;
  std::string error;
  TempDir dir;
  EXPECT_FALSE(full.Open(dir.Path + "missing/log.csv", error));
  EXPECT_EQ(error, "Cannot open the log " + dir.Path + "missing/log.csv: No such file or directory");

  // A line cut short by the file size limit is no line written.
  const std::string path = dir.Path + "log.csv";
  // Done in a child, because the size limit and the ignored signal would otherwise hold for the
  // remaining tests too.
  EXPECT_EQ(InChild([&] {
              // By default this signal kills a process that writes past its limit. Ignored, the
              // write returns and the log can report it.
              signal(SIGXFSZ, SIG_IGN);
              TProductionLog log;
              std::string why;
              // Each return value marks the step that went wrong, as the status is all that the
              // parent sees.
              if (!log.Open(path, why)) return 1;
              // Open has written the header, so the limit is its length without the closing zero
              // plus 10. Just 10 bytes of the next line fit.
              rlimit limit{sizeof kHeader - 1 + 10, RLIM_INFINITY};
              setrlimit(RLIMIT_FSIZE, &limit);
              if (log.Append(Entry(TOutcomeKind::Completed), why)) return 2;
              const std::string line = LogLine(Entry(TOutcomeKind::Completed));
              return why == "Cannot write to the log " + path + ": only 10 of " + std::to_string(line.size()) +
                                 " bytes were written"
                         ? 0
                         : 3;
            }),
            0);
}

TEST(ProductionLog, LinesOfProcessesSharingTheFileStayWhole) {
  TempDir dir;
  const std::string path = dir.Path + "log.csv";
  // 4 * 200 = 800 lines and one header, although all the processes may find the file new at the
  // same time.
  const int kProcesses = 4, kLines = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    if (child == 0) {
      // Opened after the fork, so each process has its own open file, as separate program runs
      // would have.
      TProductionLog log;
      std::string error;
      if (!log.Open(path, error)) _exit(1);
      TLogEntry entry = Entry(TOutcomeKind::Completed);
      entry.Port = "/dev/ttyUSB" + std::to_string(p);
      entry.File = std::string(300, 'a' + p);  // long lines mix easily when written in pieces
      for (int i = 0; i < kLines; ++i)
        if (!log.Append(entry, error)) _exit(1);
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TStringList lines;
  ASSERT_TRUE(LoadLinesFromFile(path, lines));
  ASSERT_EQ(lines.size(), static_cast<size_t>(1 + kProcesses * kLines));
  EXPECT_EQ(lines[0] + "\r\n", kHeader);
  for (size_t i = 1; i < lines.size(); ++i) {
    // "/dev/ttyUSB" has 11 characters, so the next one is the process number. It is read as a
    // single digit, which limits the test to ten processes.
    const int p = lines[i][lines[i].find("/dev/ttyUSB") + 11] - '0';
    TLogEntry entry = Entry(TOutcomeKind::Completed);
    entry.Port = "/dev/ttyUSB" + std::to_string(p);
    entry.File = std::string(300, 'a' + p);
    // The line is built again from its process number alone. A piece of another process's line
    // inside it would break the match.
    ASSERT_EQ(lines[i] + "\r\n", LogLine(entry)) << "line " << i;
  }
}

// ---------------------------------------------------------------- power cuts

namespace {

// The watched file's text at each sync the code asks for, and whether the
// sync was of a folder (a rename is on disk once its folder is synced).
struct SyncSeen {
  // Tells a sync of the folder from one of the file itself. After a rename the folder's sync has
  // to come last.
  bool Folder;
  std::string Text;
};
// While this is empty nothing is recorded, so the other tests' syncs leave no trace. A test sets
// it and empties it at its end.
std::string gWatched;
std::vector<SyncSeen> gSyncs;

// Runs before the real sync and reads the file by its name, so it sees what that name stands for
// at this moment. A file not yet renamed into place gives the old text, or none.
void SeeSync(int fd) {
  struct stat st {};
  if (gWatched.empty() || fstat(fd, &st) != 0) return;
  std::ifstream in(gWatched, std::ios::binary);
  gSyncs.push_back({S_ISDIR(st.st_mode), std::string(std::istreambuf_iterator<char>(in), {})});
}

}  // namespace

// A definition in the program takes the place of the C library's, so the code under test calls
// this one without any change to it.
extern "C" int fsync(int fd) {
  SeeSync(fd);
  // Goes straight to the kernel, as a call to fsync here would call itself. The real sync still
  // happens and its result is passed on.
  return static_cast<int>(syscall(SYS_fsync, fd));
}

// The code may use either call, so both are watched in the same way.
extern "C" int fdatasync(int fd) {
  SeeSync(fd);
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

// A number is handed out, and a chip counted as logged, only once a power
// cut can no longer take them back.
TEST(PowerCut, NumbersAndLogLinesAreOnDiskBeforeTheyCount) {
  TempDir dir;
  gWatched = dir.Path + "serial.txt";
  gSyncs.clear();
  TSerialState state(gWatched, kSeries);
  uint64_t number = 0;
  std::string error;
  ASSERT_TRUE(state.Take(number, error)) << error;
  // back below needs at least one entry, so an empty list has to end the test here.
  ASSERT_FALSE(gSyncs.empty());
  EXPECT_TRUE(gSyncs.back().Folder);
  // At the last sync the file already had its final text. Nothing was changed after it, so all of
  // it is covered.
  EXPECT_EQ(gSyncs.back().Text, dir.Read("serial.txt"));
  // The number handed out is 1000, and next is already past it. After a power cut it could not be
  // handed out as new.
  EXPECT_NE(gSyncs.back().Text.find("next 1010"), std::string::npos);

  gWatched = dir.Path + "log.csv";
  gSyncs.clear();
  TProductionLog log;
  ASSERT_TRUE(log.Open(gWatched, error)) << error;
  // A new log's name is on disk too.
  ASSERT_FALSE(gSyncs.empty());
  EXPECT_TRUE(gSyncs.back().Folder);
  // Drops the syncs made by Open, so the count below belongs to Append alone.
  gSyncs.clear();
  ASSERT_TRUE(log.Append(Entry(TOutcomeKind::Completed), error)) << error;
  // One sync per line, and the whole line is in the file when it comes.
  ASSERT_EQ(gSyncs.size(), 1u);
  EXPECT_EQ(gSyncs.back().Text, kHeader + LogLine(Entry(TOutcomeKind::Completed)));
  gWatched.clear();
}
