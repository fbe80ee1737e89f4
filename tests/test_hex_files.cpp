// Real HEX files made by gpasm for a 12-, a 14- and a 16-bit chip: they load
// into the expected image, a saved image loads back the same, and srecord
// reads our saved files as we do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ChipApp.h"
#include "SimBoardRig.h"
#include "base/TextFile.h"
#include "image/HexDigits.h"

namespace {

const std::string kHexData = std::string(QUENZIL_TEST_DATA) + "/hex/";

bool HaveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Expected {
  const char* Chip;
  const char* File;
  const char* Format;  // gpasm's output format
  std::vector<std::pair<int, int>> Rom;
  std::vector<int> Eeprom;  // from address 0; the rest is 255
  const char* Id;
  std::vector<int> Fuses;  // words 1..
};

const Expected kFiles[] = {
    {"12F508",
     "p12f508",
     "inhx8m",
     {{0, 0x025}, {1, 0xC41}, {2, 0x026}, {3, 0xA01}, {4, 0xFFF}, {0x1FF, 0xC50}},
     {},
     "1234",
     {0xFEA}},
    {"16F88",
     "p16f88",
     "inhx8m",
     {{0, 0x3041}, {1, 0x00A0}, {2, 0x2800}, {3, 0x3FFF}, {0x100, 0x3FFF}, {0x101, 0}, {0x102, 0x1234}},
     {1, 2, 3, 0x41},
     "1234",
     {0x3F62, 0x3FFC}},
    // CONFIG writes from 0x300001 and 0x300005: bytes land by address.
    {"18F452",
     "p18f452",
     "inhx32",
     {{0, 0x0E41}, {1, 0x6E20}, {2, 0xEF00}, {3, 0xF000}, {4, 0xFFFF}, {0x80, 0x3412}, {0x81, 0x0056}},
     {0x11, 0x22, 0x33},
     "12345678",
     {0x2200, 0x0E0F, 0x0100, 0x0081, 0xC00E, 0xA00F, 0x400F}},
    // Past 16 KB: the bytes at 0x4000 and 0x4200 stay program words.
    {"18F452",
     "p18f452big",
     "inhx32",
     {{0, 0xEF00}, {1, 0xF020}, {0x2000, 0x3412}, {0x2001, 0x7856}, {0x2100, 0xBC9A}, {0x2101, 0xF0DE}},
     {},
     "FFFFFFFF",
     {0x2700}},
};

struct Snapshot {
  TRomWords Rom;
  TEepromBytes Eeprom;
  std::string Id;
  std::array<int32_t, 8> Fuse;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TProjFm& fm) {
  return {fm.Image.FRomData, fm.Image.FEepromData, fm.FuseEditFM.IDedit.Text, fm.Config.FFuse};
}

void ExpectImage(const TProjFm& fm, const Expected& e) {
  ASSERT_EQ(static_cast<int>(fm.Image.FRomData.size()), fm.Chip.FRomSize);
  for (auto [address, word] : e.Rom) EXPECT_EQ(fm.Image.FRomData[address], word) << e.Chip << " ROM " << address;
  ASSERT_EQ(static_cast<int>(fm.Image.FEepromData.size()), fm.Chip.FEepromSize);
  for (size_t i = 0; i < fm.Image.FEepromData.size(); ++i)
    EXPECT_EQ(fm.Image.FEepromData[i], i < e.Eeprom.size() ? e.Eeprom[i] : 255) << e.Chip << " EEPROM " << i;
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, e.Id) << e.Chip;
  for (size_t k = 0; k < e.Fuses.size(); ++k)
    EXPECT_EQ(fm.Config.FFuse[k + 1], e.Fuses[k]) << e.Chip << " word " << k + 1;
}

}  // namespace

TEST(GpasmFiles, FixturesAreWhatGpasmMakes) {
  if (!HaveTool("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  TempDir dir;
  for (const Expected& e : kFiles) {
    std::string out = dir.Path + e.File + ".hex";
    ASSERT_TRUE(RunQuietly("gpasm -a " + std::string(e.Format) + " -o " + out + " " + kHexData + e.File + ".asm"))
        << e.File;
    TStringList made, kept;
    ASSERT_TRUE(LoadLinesFromFile(out, made));
    ASSERT_TRUE(LoadLinesFromFile(kHexData + e.File + ".hex", kept));
    EXPECT_EQ(made, kept) << e.File;
  }
}

TEST(GpasmFiles, LoadIntoTheExpectedImage) {
  for (const Expected& e : kFiles) {
    ChipApp app(e.Chip);
    ASSERT_GE(app.fm->Ctl.ChipSelect.ItemIndex, 0) << e.Chip;
    ASSERT_TRUE(app.Load(kHexData + e.File + ".hex")) << e.Chip;
    EXPECT_TRUE(app.View.Messages.empty()) << e.Chip;
    ExpectImage(*app.fm, e);
  }
}

TEST(GpasmFiles, SavedImageLoadsBackTheSame) {
  for (const Expected& e : kFiles) {
    ChipApp app(e.Chip);
    ASSERT_TRUE(app.Load(kHexData + e.File + ".hex")) << e.Chip;
    Snapshot loaded = Take(*app.fm);
    std::string saved = app.Dir.Path + "saved.hex";
    ASSERT_TRUE(app.Save(saved)) << e.Chip;
    // Load the saved file through the same command as any other.
    app.fm->ResetCodeMemory(false, true);
    ASSERT_TRUE(app.Load(saved)) << e.Chip;
    EXPECT_TRUE(Take(*app.fm) == loaded) << e.Chip;
    ExpectImage(*app.fm, e);
  }
}

TEST(GpasmFiles, SrecordAgreesWithOurFiles) {
  if (!HaveTool("srec_cat") || !HaveTool("srec_cmp")) GTEST_SKIP() << "srecord is not installed";
  for (const Expected& e : kFiles) {
    ChipApp app(e.Chip);
    const std::string original = kHexData + e.File + ".hex";
    ASSERT_TRUE(app.Load(original)) << e.Chip;
    Snapshot loaded = Take(*app.fm);
    const std::string saved = app.Dir.Path + "saved.hex";
    ASSERT_TRUE(app.Save(saved)) << e.Chip;
    // Every byte gpasm wrote has the same value in our file.
    EXPECT_TRUE(
        RunQuietly("srec_cmp " + original + " -intel " + saved + " -intel -crop -within " + original + " -intel"))
        << e.Chip;
    // srecord's reading of our file, written back in its own layout, loads
    // into the same image.
    const std::string rewritten = app.Dir.Path + "rewritten.hex";
    ASSERT_TRUE(RunQuietly("srec_cat " + saved + " -intel -o " + rewritten + " -intel -obs=16")) << e.Chip;
    app.fm->ResetCodeMemory(false, true);
    ASSERT_TRUE(app.Load(rewritten)) << e.Chip;
    EXPECT_TRUE(Take(*app.fm) == loaded) << e.Chip;
  }
}

namespace {

const char kOtherCore[] = "This data appears to be for a different core type";

bool AskedOtherCore(const FakeView& view) {
  for (const std::string& text : view.Texts())
    if (text.rfind(kOtherCore, 0) == 0) return true;
  return false;
}

}  // namespace

// A file made for another core family is questioned in both directions,
// whether or not its words are too wide for the chip; No leaves the image
// unloaded, Yes loads it.
TEST(GpasmFiles, AFileForAnotherCoreFamilyIsQuestioned) {
  struct Case {
    const char* Chip;
    const char* File;
  };
  const Case cases[] = {{"18F452", "p16f88"}, {"18F452", "p12f508"}, {"16F88", "p18f452"},
                        {"16F88", "p12f508"}, {"12F508", "p16f88"},  {"12F508", "p18f452"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " on " + c.Chip);
    ChipApp app(c.Chip);
    ASSERT_GE(app.fm->Ctl.ChipSelect.ItemIndex, 0);
    app.View.Answers = {mrNo};
    EXPECT_FALSE(app.Load(kHexData + c.File + ".hex"));
    EXPECT_TRUE(AskedOtherCore(app.View));
    EXPECT_TRUE(app.fm->Image.FRomData.empty());
    app.View.Messages.clear();
    app.View.Answers = {mrYes};
    EXPECT_TRUE(app.Load(kHexData + c.File + ".hex"));
    EXPECT_TRUE(AskedOtherCore(app.View));
  }
}

// A file cut short loads as far as it goes, with a word in the window; a run
// started from an IDE (/Q) refuses to program it.
TEST(GpasmFiles, AFileWithoutItsEndRecordIsNamed) {
  TStringList lines;
  ASSERT_TRUE(LoadLinesFromFile(kHexData + "p16f88.hex", lines));
  ASSERT_EQ(lines.back(), ":00000001FF");
  lines.pop_back();
  {
    ChipApp app("16F88");
    const std::string cut = app.Dir.WriteLines("cut.hex", lines);
    ASSERT_TRUE(app.Load(cut));
    EXPECT_EQ(app.View.Texts(),
              TStringList{"The HEX file [ " + cut + " ] has no end-of-file record:\rit may have been cut short."});
    EXPECT_EQ(app.fm->Image.FFilesWithoutEnd, TStringList{cut});
    ExpectImage(*app.fm, kFiles[1]);
    // The whole file again: nothing to say.
    app.View.Messages.clear();
    ASSERT_TRUE(app.Load(kHexData + "p16f88.hex"));
    EXPECT_TRUE(app.View.Messages.empty());
    EXPECT_TRUE(app.fm->Image.FFilesWithoutEnd.empty());
  }
  SimBoardRig rig;
  rig.UseShippedChipFile();
  const std::string cut = rig.H.Dir.WriteLines("cut.hex", lines);
  TProjFm& fm = rig.Start({cut, "16F88", "/F", "/Q", "1"});
  EXPECT_TRUE(fm.FClosed);
  EXPECT_EQ(fm.ExitStatus(), 1);
  EXPECT_EQ(rig.H.View.Texts(), TStringList{"Cannot program: the HEX file [ " + cut +
                                            " ] has no end-of-file record; it may have been cut short"});
  EXPECT_TRUE(rig.Commands().empty());
}
