// The memory image and the load, merge and save commands, run through the
// controller with a scripted view.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "AppHarness.h"
#include "SimBoardRig.h"
#include "base/FileUtils.h"
#include "image/HexWriter.h"
#include "protocol/WireProtocol.h"

namespace {

// Completes a record from its body by adding the colon and checksum. The body must be whole hex
// bytes, as CheckSum returns an empty string otherwise and the record would lack its last byte.
std::string Rec(const std::string& body) { return ":" + body + CheckSum(body); }

const char* const kCoreQuestion =
    "This data appears to be for a different core type\rand may not function with the selected device.\r\r"
    "Data will be truncated. Continue loading?";

// A started application with a chip set by hand. Messages from the start are dropped so that tests
// can compare the full message list. Select does not touch the image, so a test calls
// ResetCodeMemory or loads a file when it needs one filled.
struct ImageApp : AppHarness {
  TProjFm& fm;
  ImageApp() : fm(Start()) { View.Messages.clear(); }

  void Select(const std::string& name, int romSize, int eepromSize, int romBlank, int coreType,
              std::vector<int> fuseBlank) {
    // A one-item list with index 0 counts as a selected chip; with index -1 the commands refuse to
    // run.
    fm.Ctl.ChipSelect.Items = {name};
    fm.Ctl.ChipSelect.ItemIndex = 0;
    fm.Chip.FRomSize = romSize;
    fm.Chip.FEepromSize = eepromSize;
    fm.Chip.FRomBlank = romBlank;
    fm.Chip.FCoreType = coreType;
    fm.Chip.FFuseCount = static_cast<int>(fuseBlank.size());
    // Clears the blanks of an earlier Select in the same test, so slots past this chip's config
    // words read 0xFFFF.
    fm.Chip.FFuseBlank.fill(0xFFFF);
    // Config words are numbered from 1, so the first list entry goes to slot 1.
    for (size_t k = 0; k < fuseBlank.size(); ++k) fm.Chip.FFuseBlank[k + 1] = fuseBlank[k];
    fm.Chip.FFlashChip = true;
    fm.Chip.FIdAfterRom = false;
    fm.Chip.FCalWord = false;
  }
  void Select14(int romSize = 0x400, int eepromSize = 0x80) {
    Select("16F84A", romSize, eepromSize, 0x3FFF, 5, {0x3FFF});
  }
  void Select16() {
    Select("18F452", 0x4000, 0x100, 0xFFFF, 0, {0x27FF, 0x0F0F, 0x0100, 0x0085, 0xC00F, 0xE00F, 0x400F});
  }

  // The open dialog answers with this file (or is cancelled when empty).
  void Choose(const std::string& path) {
    // The path is captured by value because the handler outlives this call. It answers later open
    // dialogs too, until the next Choose.
    View.OnOpenFile = [path](TFileDialog& d) {
      if (path.empty()) return false;
      d.FileName = path;
      return true;
    };
  }
  void SaveAs(const std::string& path) {
    // Confirms each save dialog with this name, replacing whatever name the dialog offered.
    View.OnSaveFile = [path](TFileDialog& d) {
      d.FileName = path;
      return true;
    };
  }
};

// For the 14-bit chip: ROM words 0 and 1 are 1 and 2, the ID is 1234, the config word is 0x3FF1
// and the first EEPROM bytes are 0x11 and 0x22, each stored as a word.
const TStringList kFileA = {Rec("0400000001000200"), Rec("084000000100020003000400"), Rec("02400E00F13F"),
                            Rec("0442000011002200"), ":00000001FF"};
// Meets file A in ROM words 0 and 1 and adds words 2 and 3, all with the value 9. Its ID 5678 and
// config word 0 also differ from A's, and it has no EEPROM data.
const TStringList kFileB = {Rec("080000000900090009000900"), Rec("084000000500060007000800"), Rec("02400E000000"),
                            ":00000001FF"};

}  // namespace

TEST(MemoryImage, ResetFillsForTheChipAndClearsTheRest) {
  ImageApp app;
  app.Select14();
  app.fm.Image.FHexFiles = {"/a.hex"};
  app.fm.Image.FDataChanged = true;
  app.fm.Config.FFuse[1] = 0x1234;
  // The item text ends in 3FFF, this chip's blank config word. With the index at -1 beforehand,
  // the later check for 0 shows that the reset selects the matching item.
  app.fm.FuseEditFM.FillSlot(1, "WDT", {"Enabled" + std::string(40, ' ') + "3FFF"});
  app.fm.FuseEditFM.Slots[0].List.ItemIndex = -1;
  app.fm.ResetCodeMemory(true, true);
  EXPECT_EQ(app.fm.Image.FRomData, TRomWords(1024, 16383));
  EXPECT_EQ(app.fm.Image.FEepromData, TEepromBytes(128, 255));
  EXPECT_TRUE(app.fm.Image.FHexFiles.empty());
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.Text, "FFFF");
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.MaxLength, 4);
  EXPECT_EQ(app.fm.Config.FFuse[1], 0x3FFF);
  // The chip defines one config word, so the second slot falls back to 0xFFFF.
  EXPECT_EQ(app.fm.Config.FFuse[2], 0xFFFF);
  EXPECT_FALSE(app.fm.Image.FDataChanged);
  EXPECT_EQ(app.fm.FuseEditFM.Slots[0].List.ItemIndex, 0);
  EXPECT_EQ(app.fm.Ctl.CodeScroll.Max, 0);

  // The same application moves to a 16-bit core, so blank value, ID length and config words must
  // follow the new chip, with nothing left of the old one.
  app.Select16();
  app.fm.Chip.FEepromSize = 0;
  app.fm.Image.FHexFiles = {"/a.hex"};
  // A false second argument keeps the list of loaded files while the image itself is refilled.
  app.fm.ResetCodeMemory(true, false);
  EXPECT_EQ(app.fm.Image.FRomData.size(), 0x4000u);
  EXPECT_EQ(app.fm.Image.FRomData[0], 65535);
  EXPECT_TRUE(app.fm.Image.FEepromData.empty());
  EXPECT_EQ(app.fm.Image.FHexFiles.size(), 1u);
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.Text, "FFFFFFFF");
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.MaxLength, 8);
  EXPECT_EQ(app.fm.Config.FFuse[7], 0x400F);

  // A false first argument empties the image instead of filling it with blanks, and the code view
  // goes with it.
  app.fm.ResetCodeMemory(false, true);
  EXPECT_TRUE(app.fm.Image.FRomData.empty());
  EXPECT_TRUE(app.fm.FCodeLines.empty());
}

TEST(HexLoad, FailuresAreReportedWithTheirTexts) {
  struct Case {
    const char* Name;
    TStringList Lines;
    std::string Message;
  };
  // The bytes add up to 7, so the right checksum is F9 and F0 must be refused.
  const std::string bad = ":0400000001000200F0";
  const Case cases[] = {
      {"bad checksum", {Rec("020000000100"), bad}, "Error in HEX file - line 1\r\r" + bad + "\r\rInvalid checksum"},
      {"no colon", {"X0400000001000200F5"}, "Error in HEX file - line 0\r\rX0400000001000200F5\r\r"},
      {"first record type 02",
       {Rec("020000021000")},
       "Error in HEX file - line 0\r\r" + Rec("020000021000") + "\r\rInvalid file type"},
  };
  for (const Case& c : cases) {
    // A fresh application per case keeps the message count at one.
    ImageApp app;
    app.Select14();
    std::string path = app.Dir.WriteLines("f.hex", c.Lines);
    EXPECT_FALSE(app.fm.LoadTheHexFile(path)) << c.Name;
    ASSERT_EQ(app.View.Messages.size(), 1u) << c.Name;
    EXPECT_EQ(app.View.Messages[0].Text, c.Message) << c.Name;
    EXPECT_EQ(app.View.Messages[0].Type, mtError);
  }
  ImageApp app;
  app.Select14();
  // A file that cannot be opened has no line to quote, so the message is the short one.
  EXPECT_FALSE(app.fm.LoadTheHexFile(app.Dir.Path + "missing.hex"));
  EXPECT_EQ(app.View.Texts(), TStringList{"Error loading file"});
}

TEST(HexLoad, ForeignCoreAsksOnceAndMasks) {
  ImageApp app;
  app.Select("12F508", 0x200, 0, 0xFFF, 4, {0xFFF});
  // The first two words are 0x3FFF, too wide for a 12-bit core. The third is 1 and fits.
  std::string path = app.Dir.WriteLines("f.hex", {Rec("06000000FF3FFF3F0100"), ":00000001FF"});
  // No ends the load with a false result after the question, and no further message follows.
  app.View.Answers = {mrNo};
  EXPECT_FALSE(app.fm.LoadTheHexFile(path));
  EXPECT_EQ(app.View.Texts(), TStringList{kCoreQuestion});
  EXPECT_EQ(app.View.Messages[0].Buttons, mbYesNo);

  app.View.Messages.clear();
  app.View.Answers = {mrYes};
  EXPECT_TRUE(app.fm.LoadTheHexFile(path));
  // Two words are too wide, but the user is asked once for the whole file.
  EXPECT_EQ(app.View.Messages.size(), 1u);
  // LoadTheHexFile leaves its result in FStaged. The mask turns 0x3FFF into 0xFFF, or 4095, and
  // the 1 passes unchanged.
  EXPECT_EQ(app.fm.Image.FStaged.Rom[0], 4095);
  EXPECT_EQ(app.fm.Image.FStaged.Rom[1], 4095);
  EXPECT_EQ(app.fm.Image.FStaged.Rom[2], 1);
}

TEST(LoadCommand, LoadsTheChosenFileIntoTheImage) {
  ImageApp app;
  app.Select14();
  app.fm.FCaptionBase = "Quenzil";
  std::string a = app.Dir.WriteLines("a.hex", kFileA);
  app.Choose(a);
  app.fm.LoadButtClick();
  EXPECT_TRUE(app.View.Messages.empty());
  ASSERT_EQ(app.View.FileDialogs.size(), 1u);
  EXPECT_EQ(app.View.FileDialogs[0].Title, "Open HEX File");
  EXPECT_EQ(app.View.FileDialogs[0].Filter, "Hex Files|*.hex|Object Files|*.obj|All Files|*.*");
  EXPECT_EQ(app.fm.Image.FRomData[0], 1);
  EXPECT_EQ(app.fm.Image.FRomData[1], 2);
  // The file stops after word 1, so the rest of the ROM holds the blank value 0x3FFF.
  EXPECT_EQ(app.fm.Image.FRomData[2], 16383);
  // The file gives each EEPROM byte a word, so cell 1 comes from the second word, 0x0022, or 34.
  EXPECT_EQ(app.fm.Image.FEepromData[1], 34);
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.Text, "1234");
  EXPECT_EQ(app.fm.Config.FFuse[1], 0x3FF1);
  EXPECT_EQ(app.fm.Image.FHexFiles, TStringList{a});
  EXPECT_EQ(app.fm.Settings.FHexDir, app.Dir.Path);
  EXPECT_EQ(app.fm.Ctl.Caption, "Quenzil <a.hex>");
  EXPECT_EQ(app.fm.Settings.FRecentFiles[0], a);
  EXPECT_EQ(app.fm.Ctl.StatusLabel.Caption, "Ready");
  // The 128 is 1024 ROM words at eight to a row, and the 16 is 128 EEPROM bytes at eight to a row.
  EXPECT_EQ(app.fm.FCodeLines.size(), 1u + 128 + 2 + 16);
  EXPECT_EQ(GetCurrentDir(), app.Dir.Path);  // FExeDir is the program dir
}

TEST(LoadCommand, CancelLeavesEverythingAsItWas) {
  ImageApp app;
  app.Select14();
  app.Choose(app.Dir.WriteLines("a.hex", kFileA));
  app.fm.LoadButtClick();
  // A copy, so the comparison after the cancelled dialog is against the values as they were before
  // it.
  TRomWords rom = app.fm.Image.FRomData;
  std::string caption = app.fm.Ctl.Caption;
  app.Choose("");
  app.fm.LoadButtClick();
  EXPECT_EQ(app.fm.Image.FRomData, rom);
  EXPECT_EQ(app.fm.Image.FHexFiles.size(), 1u);
  EXPECT_EQ(app.fm.Ctl.Caption, caption);
}

TEST(LoadCommand, BadFileLeavesAnEmptyImage) {
  ImageApp app;
  app.Select14();
  app.Choose(app.Dir.WriteLines("a.hex", kFileA));
  app.fm.LoadButtClick();
  app.Choose(app.Dir.WriteLines("bad.hex", {":0400000001000200F0"}));
  // The failure comes during a merge, yet the data already loaded from the first file goes as
  // well, and so does the file list. No half-merged image remains.
  app.fm.Merge1Click();
  EXPECT_EQ(app.View.Texts(), TStringList{"Error in HEX file - line 0\r\r:0400000001000200F0\r\rInvalid checksum"});
  EXPECT_TRUE(app.fm.Image.FRomData.empty());
  EXPECT_TRUE(app.fm.Image.FEepromData.empty());
  EXPECT_TRUE(app.fm.Image.FHexFiles.empty());
}

TEST(LoadCommand, MergeFillsOnlyBlankCells) {
  ImageApp app;
  app.Select14();
  std::string a = app.Dir.WriteLines("a.hex", kFileA);
  std::string b = app.Dir.WriteLines("b.hex", kFileB);
  app.Choose(a);
  app.fm.LoadButtClick();
  app.Choose(b);
  app.fm.Merge1Click();
  EXPECT_EQ(app.View.FileDialogs.back().Title, "Merge HEX File");
  EXPECT_EQ(app.fm.Image.FRomData[0], 1);  // A's value wins
  EXPECT_EQ(app.fm.Image.FRomData[1], 2);
  EXPECT_EQ(app.fm.Image.FRomData[2], 9);  // blank in A
  // The ID and config word follow the same rule as the ROM: A has set them, so B's 5678 and 0 are
  // ignored.
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.Text, "1234");
  EXPECT_EQ(app.fm.Config.FFuse[1], 0x3FF1);
  EXPECT_EQ(app.fm.Image.FHexFiles, (TStringList{a, b}));
  // A merged set takes one entry in the recent list, its paths joined by a plus sign.
  EXPECT_EQ(app.fm.Settings.FRecentFiles[0], a + "+" + b);

  // The set reloads in the same order, without touching the file list.
  app.fm.Image.FRomData[2] = 7;
  EXPECT_TRUE(app.fm.LoadMultipleHexFiles());
  EXPECT_EQ(app.fm.Image.FRomData[2], 9);
  EXPECT_EQ(app.fm.Image.FHexFiles, (TStringList{a, b}));
}

// The rule stays (the image's value wins), but the user hears how many words
// overlapped and where the first is; a reload of the set says nothing.
TEST(LoadCommand, MergeSaysHowManyWordsOverlapAndWhereTheFirstIs) {
  ImageApp app;
  app.Select14();
  app.Choose(app.Dir.WriteLines("a.hex", kFileA));
  app.fm.LoadButtClick();
  app.Choose(app.Dir.WriteLines("b.hex", kFileB));
  app.fm.Merge1Click();
  // Words 0 and 1 differ and count. Words 2 and 3 are blank in the image and do not, and neither
  // do the differing ID and config word.
  EXPECT_EQ(app.View.Texts(),
            TStringList{"Merged, but 2 of the words of b.hex overlap the image: the image keeps its own "
                        "values there.\r\rFirst at ROM 0x0000: image 0x0001, file 0x0009"});
  EXPECT_EQ(app.fm.Image.FRomData[0], 1);
  // EEPROM bytes count too; a file agreeing with the image overlaps nothing.
  app.Choose(app.Dir.WriteLines("c.hex", {Rec("0442000011000500"), ":00000001FF"}));
  app.View.Messages.clear();
  app.fm.Merge1Click();
  EXPECT_EQ(app.View.Texts(),
            TStringList{"Merged, but 1 of the words of c.hex overlaps the image: the image keeps its own "
                        "values there.\r\rFirst at EEPROM 0x0001: image 0x22, file 0x05"});
  app.View.Messages.clear();
  // Reloading the three files meets the same overlaps again but must stay silent.
  EXPECT_TRUE(app.fm.LoadMultipleHexFiles());
  EXPECT_TRUE(app.View.Messages.empty());
}

TEST(LoadCommand, MergeIntoAShorterImageDropsTheRest) {
  ImageApp app;
  app.Select14(0x10, 0);
  // The chip has 16 words but the image is cut to four, so the merge has to stop at the end of the
  // image and must not lengthen it. Word 0 is set and stays 5; the three blanks take 9.
  app.fm.Image.FRomData = TRomWords(4, 16383);
  app.fm.Image.FRomData[0] = 5;
  app.Choose(app.Dir.WriteLines("b.hex", kFileB));
  app.fm.Merge1Click();
  EXPECT_EQ(app.fm.Image.FRomData, (TRomWords{5, 9, 9, 9}));
}

TEST(LoadCommand, MergeOnAnEmptyImageIsALoad) {
  ImageApp app;
  app.Select14();
  app.fm.Image.FDataChanged = true;  // no save question for Merge
  app.Choose("");
  app.fm.Merge1Click();
  EXPECT_TRUE(app.View.Messages.empty());
  // With an empty image the merge command opens the load dialog, title included.
  EXPECT_EQ(app.View.FileDialogs.back().Title, "Open HEX File");
  EXPECT_EQ(app.fm.Image.FRomData.size(), 1024u);  // left blank-filled

  // Emptied again, because the cancelled load left a blank-filled image, which would take the
  // merge path.
  app.fm.ResetCodeMemory(false, true);
  app.Choose(app.Dir.WriteLines("a.hex", kFileA));
  app.fm.Merge1Click();
  EXPECT_EQ(app.fm.FuseEditFM.IDedit.Text, "1234");
}

// The user learns which file is gone before the image empties.
TEST(LoadCommand, MissingFileByNameIsNamedAndEmptiesTheImage) {
  ImageApp app;
  app.Select14();
  app.fm.Image.FHexFiles = {app.Dir.Path + "gone.hex"};
  EXPECT_FALSE(app.fm.LoadMultipleHexFiles());
  EXPECT_EQ(app.View.Texts(), TStringList{"File not found\r\r" + app.Dir.Path + "gone.hex"});
  EXPECT_EQ(app.View.Messages[0].Type, mtError);
  EXPECT_TRUE(app.fm.Image.FRomData.empty());
  EXPECT_TRUE(app.fm.Image.FHexFiles.empty());
  // With nothing to load the image is left alone.
  app.fm.Image.FRomData = {1};
  EXPECT_TRUE(app.fm.LoadMultipleHexFiles());
  EXPECT_EQ(app.fm.Image.FRomData, TRomWords{1});
}

TEST(Commands, NeedAChip) {
  ImageApp app;
  app.fm.Ctl.ChipSelect.ItemIndex = -1;
  app.fm.LoadButtClick();
  app.fm.Merge1Click();
  app.fm.SaveButtClick();
  EXPECT_EQ(app.View.Texts(), TStringList(3, "Please select a processor"));
  EXPECT_TRUE(app.View.FileDialogs.empty());
  app.fm.Image.FHexFiles = {"/x.hex"};
  // Reloading without a chip also fails, but quietly: the message count stays at the three from
  // the commands.
  EXPECT_FALSE(app.fm.LoadMultipleHexFiles());
  EXPECT_EQ(app.View.Messages.size(), 3u);
}

TEST(SaveCommand, NothingToSave) {
  ImageApp app;
  app.Select14();
  // ResetCodeMemory has not been called, so there is no image to write and no save dialog opens.
  app.fm.SaveButtClick();
  EXPECT_EQ(app.View.Texts(), TStringList{"Nothing to save"});
  EXPECT_EQ(app.View.Messages[0].Type, mtInformation);
}

TEST(SaveCommand, SavesInTheCoresFormatAndTakesTheNewName) {
  ImageApp app;
  app.Select16();
  app.fm.FCaptionBase = "Q";
  app.fm.ResetCodeMemory(true, true);
  app.fm.Image.FRomData[0] = 4660;
  app.fm.Image.FDataChanged = true;
  // A folder apart from the data folder, so the later check shows that FHexDir moved to where the
  // file was saved.
  std::filesystem::create_directory(app.Dir.Path + "out");
  std::string path = app.Dir.Path + "out/image.hex";
  app.SaveAs(path);
  app.fm.SaveButtClick();
  ASSERT_TRUE(app.View.Messages.empty());
  EXPECT_EQ(app.View.FileDialogs[0].Title, "Save HEX File");
  EXPECT_TRUE(app.View.FileDialogs[0].OverwritePrompt);
  std::string text = app.Dir.Read("out/image.hex");
  // The opening address record marks the 32-bit format used for core type 0. The 17 characters
  // include the CR and LF.
  EXPECT_EQ(text.substr(0, 17), ":020000040000FA\r\n");
  EXPECT_NE(text.find(":100000003412FFFF"), std::string::npos) << text;
  EXPECT_EQ(app.fm.Image.FHexFiles, TStringList{path});
  EXPECT_EQ(app.fm.Settings.FHexDir, app.Dir.Path + "out/");
  EXPECT_EQ(app.fm.Ctl.Caption, "Q <image.hex>");
  EXPECT_FALSE(app.fm.Image.FDataChanged);
  EXPECT_EQ(app.fm.Ctl.StatusLabel.Caption, "Program Ready");
  // One used word is rounded up to a block of 32.
  EXPECT_EQ(app.fm.Engine.RomProgramSize(), 32);
}

// The dialog offers the file the image came from; a name given without an
// extension is written with ".hex", where the dialog's filter shows it.
TEST(SaveCommand, OffersTheCurrentFileAndAddsHexToABareName) {
  ImageApp app;
  app.Select14();
  const std::string loaded = app.Dir.Path + "blink.hex";
  app.Dir.Write("blink.hex", ":020000000500F9\r\n:00000001FF\r\n");
  app.fm.ResetCodeMemory(true, true);
  ASSERT_TRUE(app.fm.DoLoadProcedure(false, loaded));
  // The test names the file itself here, since it called DoLoadProcedure directly and not the load
  // command.
  app.fm.Image.FHexFiles = {loaded};
  app.SaveAs(app.Dir.Path + "edited");
  app.fm.SaveButtClick();
  ASSERT_EQ(app.View.FileDialogs.size(), 1u);
  // The view recorded the dialog as it opened, before the handler wrote the new name into it.
  EXPECT_EQ(app.View.FileDialogs[0].FileName, loaded);
  EXPECT_TRUE(app.Dir.Exists("edited.hex"));
  EXPECT_FALSE(app.Dir.Exists("edited"));
  EXPECT_EQ(app.fm.Image.FHexFiles, TStringList{app.Dir.Path + "edited.hex"});
}

// Every EEPROM cell, the upper half included, comes back whether the file
// holds a byte or a word per cell.
TEST(SaveCommand, EepromLoadsBackTheSameInBothSettings) {
  for (bool wordCells : {false, true}) {
    SCOPED_TRACE(wordCells ? "EEPROM Override" : "byte cells");
    ImageApp app;
    app.Select16();
    app.fm.Ctl.EepLineMode.Checked = wordCells;
    app.fm.ResetCodeMemory(true, true);
    // The XOR gives the 256 cells 256 different values, so a swapped, shifted or dropped cell
    // shows up in the comparison.
    for (size_t i = 0; i < app.fm.Image.FEepromData.size(); ++i) app.fm.Image.FEepromData[i] = i ^ 0x5A;
    const TEepromBytes eeprom = app.fm.Image.FEepromData;
    app.SaveAs(app.Dir.Path + "e.hex");
    app.fm.SaveButtClick();
    ASSERT_TRUE(app.View.Messages.empty());
    // The save made its file the current one, so this reload reads back what was just written,
    // under the same setting.
    EXPECT_TRUE(app.fm.LoadMultipleHexFiles());
    EXPECT_EQ(app.fm.Image.FEepromData, eeprom);
  }
}

TEST(SaveCommand, FailedSaveLeavesThePreviousFile) {
  ImageApp app;
  app.Select14();
  app.fm.ResetCodeMemory(true, true);
  // With no blanks to trim, the ROM takes 128 records of 45 characters, 5760 bytes in all, far
  // above the limit set below.
  for (uint16_t& word : app.fm.Image.FRomData) word = 1;
  app.fm.Image.FDataChanged = true;
  const std::string old = "old contents\r\n";

  // A disk that fills up part-way: the file size limit stops the writes.
  std::string path = app.Dir.Write("full.hex", old);
  app.SaveAs(path);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // the save can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowers the soft limit alone. The hard limit stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  app.fm.SaveButtClick();
  // The limit covers the whole process, so it is lifted before the checks and before later steps
  // write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(app.View.Texts(), TStringList{"A problem occurred while trying to save the HEX file"});
  EXPECT_EQ(app.Dir.Read("full.hex"), old);
  // The data still counts as unsaved, so the user is asked again before it is discarded, and the
  // failed name is not taken over.
  EXPECT_TRUE(app.fm.Image.FDataChanged);
  EXPECT_TRUE(app.fm.Image.FHexFiles.empty());

  // A directory in the way of the name.
  std::filesystem::create_directory(app.Dir.Path + "taken.hex");
  app.SaveAs(app.Dir.Path + "taken.hex");
  app.fm.SaveButtClick();
  EXPECT_EQ(app.View.Messages.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(app.Dir.Path + "taken.hex"));

  // A folder we may not write (root may write anywhere).
  if (geteuid() == 0) return;
  std::filesystem::create_directory(app.Dir.Path + "ro");
  std::string ro = app.Dir.Write("ro/a.hex", old);
  // Takes write permission from the folder and not from the file. The save must report the failure
  // and leave the old contents alone.
  chmod((app.Dir.Path + "ro").c_str(), 0555);
  app.SaveAs(ro);
  app.fm.SaveButtClick();
  EXPECT_EQ(app.View.Messages.size(), 3u);
  EXPECT_EQ(app.Dir.Read("ro/a.hex"), old);
}

// Saving over a link replaces the file it points to; the old file's
// permissions stay.
TEST(SaveCommand, OverALinkWritesItsTargetAndKeepsTheMode) {
  namespace fs = std::filesystem;
  ImageApp app;
  app.Select14();
  app.fm.ResetCodeMemory(true, true);
  app.fm.Image.FRomData[0] = 1;
  fs::create_directory(app.Dir.Path + "sub");
  const std::string target = app.Dir.Write("sub/target.hex", "old\r\n");
  fs::permissions(target, fs::perms(0640));
  const std::string link = app.Dir.Path + "link.hex";
  // The link's target is relative to the folder of the link, so the save has to resolve it from
  // there and not from the current directory.
  fs::create_symlink("sub/target.hex", link);
  app.SaveAs(link);
  app.fm.SaveButtClick();
  ASSERT_TRUE(app.View.Messages.empty());
  EXPECT_TRUE(fs::is_symlink(link));
  // The 14-bit format has no opening address record, so the new contents start directly with the
  // ROM record.
  EXPECT_EQ(app.Dir.Read("sub/target.hex").substr(0, 10), ":100000000");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  // A plain file keeps its mode too, and no temporary file is left.
  fs::permissions(target, fs::perms(0604));
  app.SaveAs(target);
  app.fm.SaveButtClick();
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0604));
  // The folder must hold the target and nothing else; a leftover temporary file would make the
  // count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(app.Dir.Path + "sub"), fs::directory_iterator()), 1);
}

TEST(SaveQuery, AsksOnlyForChangedData) {
  struct Case {
    bool Changed;
    bool AllowCancel;
    TModalResult Answer;
    bool SaveConfirmed;  // the user confirms the save dialog, else cancels it
    // The return value of FileSaveQuery: true lets the caller go on and discard the data, which
    // includes the answer No.
    bool Result;
    // Whether the save dialog must appear. A file is expected when it appears and is also
    // confirmed.
    bool Saves;
  };
  // Yes and then a cancelled save dialog keeps the data: the caller stops.
  const Case cases[] = {
      {false, true, mrCancel, false, true, false}, {true, true, mrCancel, false, false, false},
      {true, true, mrNo, false, true, false},      {true, true, mrYes, true, true, true},
      {true, true, mrYes, false, false, true},     {true, false, mrYes, true, true, true},
      {true, false, mrYes, false, false, true},    {true, false, mrNo, false, true, false},
  };
  for (const Case& c : cases) {
    ImageApp app;
    app.Select14();
    app.fm.ResetCodeMemory(true, true);
    app.fm.Image.FDataChanged = c.Changed;
    app.View.Answers = {c.Answer};
    bool saveShown = false;
    const std::string path = app.Dir.Path + "kept.hex";
    // Capturing by reference is fine here because the dialog runs inside FileSaveQuery, while the
    // locals of this pass still exist.
    app.View.OnSaveFile = [&](TFileDialog& d) {
      saveShown = true;
      d.FileName = path;
      return c.SaveConfirmed;
    };
    EXPECT_EQ(app.fm.FileSaveQuery(c.AllowCancel), c.Result);
    EXPECT_EQ(saveShown, c.Saves);
    EXPECT_EQ(std::filesystem::exists(path), c.Saves && c.SaveConfirmed);
    if (c.Changed) {
      ASSERT_EQ(app.View.Messages.size(), 1u);
      EXPECT_EQ(app.View.Messages[0].Text, "Data file has changed. Do you wish to save it?");
      // Where the caller cannot be stopped by Cancel, that button is left out. A cancelled save
      // dialog still returns false.
      EXPECT_EQ(app.View.Messages[0].Buttons, c.AllowCancel ? mbYesNoCancel : mbYesNo);
    } else {
      EXPECT_TRUE(app.View.Messages.empty());
    }
  }
}

TEST(SaveQuery, LoadAfterAChangeCanBeCancelled) {
  ImageApp app;
  app.Select14();
  app.fm.ResetCodeMemory(true, true);
  app.fm.Image.FRomData[0] = 5;
  app.fm.Image.FDataChanged = true;
  app.View.Answers = {mrCancel};
  app.fm.LoadButtClick();
  EXPECT_EQ(app.fm.Image.FRomData[0], 5);
  // Cancel ends the command at the question, before any file dialog, so neither the save nor the
  // open dialog is seen.
  EXPECT_TRUE(app.View.FileDialogs.empty());
}

// A chip change would empty a changed image: the question offers Cancel,
// which puts the chip in use back with its data.
TEST(SaveQuery, ChipChangeCanBeCancelledBackToTheChipInUse) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  TProjFm& fm = rig.Start();
  ASSERT_TRUE(rig.SelectChip("16F84A"));
  // Remembered because the list selection moves to the new chip first and has to be put back after
  // Cancel.
  const int inUse = fm.Ctl.ChipSelect.ItemIndex;
  fm.ResetCodeMemory(true, true);
  fm.Image.FRomData[0] = 5;
  fm.Image.FDataChanged = true;
  rig.H.View.Messages.clear();
  rig.H.View.Answers = {mrCancel};
  // True here means that the chip was found and picked in the list, not that the change went
  // through.
  ASSERT_TRUE(rig.SelectChip("16F628A"));
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Text, "Data file has changed. Do you wish to save it?");
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, inUse);
  // 1024 words belong to the 16F84A. The 16F628A has 2048, so the chip data must not have been
  // replaced either.
  EXPECT_EQ(fm.Chip.FRomSize, 1024);
  EXPECT_EQ(fm.Image.FRomData[0], 5);
  EXPECT_TRUE(fm.Image.FDataChanged);
}

// A change of board model would empty a changed image and the chip list: Esc
// (Cancel) keeps the model, the chip and the data, and the board is not reset.
TEST(SaveQuery, BoardModelChangeCanBeCancelled) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  TProjFm& fm = rig.Start();
  ASSERT_TRUE(rig.SelectChip("16F84A"));
  fm.ResetCodeMemory(true, true);
  fm.Image.FRomData[0] = 5;
  fm.Image.FDataChanged = true;
  // The number of commands sent so far. An equal number at the end shows that the board heard
  // nothing of the cancelled change.
  const size_t commandsBefore = rig.Commands().size();
  rig.H.View.Messages.clear();
  rig.H.View.Answers = {mrCancel};
  fm.ProgrammerModelClick(2);
  // Lets pending work finish first, otherwise a command sent late would escape the count.
  rig.Settle();
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Text, "Data file has changed. Do you wish to save it?");
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(fm.Engine.BoardType(), 1);
  // The menu marks must return to the old model along with the engine's board type.
  EXPECT_TRUE(fm.Ctl.ModelItems[1].Checked);
  EXPECT_FALSE(fm.Ctl.ModelItems[2].Checked);
  EXPECT_EQ(fm.Ctl.ChipSelect.Text(), "16F84A");
  EXPECT_EQ(fm.Image.FRomData.size(), 1024u);
  EXPECT_EQ(fm.Image.FRomData[0], 5);
  EXPECT_TRUE(fm.Image.FDataChanged);
  EXPECT_EQ(rig.Commands().size(), commandsBefore);
  EXPECT_FALSE(fm.OperationRunning());
}

// Every command that throws the image away asks first; Yes and then a
// cancelled save dialog keeps the data and abandons the command, a completed
// save lets it go on.
TEST(SaveQuery, ACancelledSaveAbandonsEveryCommandThatDiscardsTheImage) {
  struct Case {
    const char* Command;
    // Both functions take the rig as an argument because each run builds a new one.
    std::function<void(SimBoardRig&)> Run;
    std::function<bool(SimBoardRig&)> WentOn;
  };
  const Case cases[] = {
      {"close", [](SimBoardRig& r) { r.Fm->Close(); }, [](SimBoardRig& r) { return r.Fm->FClosed; }},
      {"load", [](SimBoardRig& r) { r.Fm->LoadButtClick(); },
       [](SimBoardRig& r) {
         const auto& d = r.H.View.FileDialogs;
         // Looks for the title because the save dialog is recorded in the same list, so a dialog
         // count would not tell the two apart.
         return std::any_of(d.begin(), d.end(), [](const TFileDialog& f) { return f.Title == "Open HEX File"; });
       }},
      {"clear", [](SimBoardRig& r) { r.Fm->Clear1Click(); },
       [](SimBoardRig& r) { return r.Fm->Image.FRomData.empty(); }},
      {"recent file", [](SimBoardRig& r) { r.Fm->RecentFileClick(0); },
       [](SimBoardRig& r) { return r.Fm->Image.FHexFiles == TStringList{r.H.Dir.Path + "recent.hex"}; }},
      {"read",
       [](SimBoardRig& r) {
         r.Fm->ReadButtClick();
         // The read runs on after the click, so it needs time before the sent commands are
         // inspected.
         r.Settle();
       },
       [](SimBoardRig& r) { return r.Sent(std::string(1, pcReadRom)); }},
      {"chip change",
       [](SimBoardRig& r) {
         // Setting the index alone starts nothing; the change handler is called by hand, as a
         // user's pick would do.
         r.Fm->Ctl.ChipSelect.ItemIndex = r.Fm->FindChipCBText("16F628A");
         r.Fm->ChipSelectChange();
       },
       [](SimBoardRig& r) { return r.Fm->Ctl.ChipSelect.Text() == "16F628A" && r.Fm->Chip.FRomSize == 2048; }},
      {"board model", [](SimBoardRig& r) { r.Fm->ProgrammerModelClick(2); },
       [](SimBoardRig& r) { return r.Fm->Engine.BoardType() == 2; }},
  };
  for (const Case& c : cases) {
    // Seven commands, each with the save cancelled and then confirmed, make fourteen runs.
    for (const bool saveConfirmed : {false, true}) {
      SCOPED_TRACE(std::string(c.Command) + (saveConfirmed ? ", saved" : ", save cancelled"));
      SimBoardRig rig;
      rig.UseShippedChipFile();
      rig.H.Dir.Write("recent.hex", Rec("020000000500") + "\r\n:00000001FF\r\n");
      TProjFm& fm = rig.Start();
      ASSERT_TRUE(rig.SelectChip("16F84A"));
      // The file takes slot 0, which the recent file case clicks; the question marks fill the
      // remaining slots.
      fm.Settings.FRecentFiles = {rig.H.Dir.Path + "recent.hex", "?", "?", "?"};
      fm.SetRecentFileNames();
      fm.ResetCodeMemory(true, true);
      fm.Image.FRomData[0] = 5;
      fm.Image.FDataChanged = true;
      const std::string saved = rig.H.Dir.Path + "saved.hex";
      // No answer to the question is queued, so the test relies on the view's default reply
      // leading to this dialog.
      rig.H.View.OnSaveFile = [&](TFileDialog& d) {
        d.FileName = saved;
        return saveConfirmed;
      };
      rig.H.View.Messages.clear();
      c.Run(rig);
      // At least one, because a command that goes on may add messages of its own. The question has
      // to be the first.
      ASSERT_GE(rig.H.View.Messages.size(), 1u);
      EXPECT_NE(rig.H.View.Messages[0].Text.find("Data file has changed."), std::string::npos);
      EXPECT_EQ(std::filesystem::exists(saved), saveConfirmed);
      // One check serves both directions: the command goes on after a completed save and stops
      // after a cancelled one.
      EXPECT_EQ(c.WentOn(rig), saveConfirmed);
      if (!saveConfirmed) {
        EXPECT_EQ(fm.Ctl.ChipSelect.Text(), "16F84A");
        EXPECT_EQ(fm.Image.FRomData.size(), 1024u);
        // The size check above does not end the test when it fails, so an emptied image is guarded
        // against before word 0 is read.
        EXPECT_EQ(fm.Image.FRomData.empty() ? -1 : fm.Image.FRomData[0], 5);
        EXPECT_TRUE(fm.Image.FDataChanged);
      }
    }
  }
}

// The choosers open in the folder of the file in use, else the last folder
// used, else home: not in the program's hidden data folder.
TEST(Folders, DialogsStartWhereTheUsersFilesAre) {
  ImageApp app;
  app.Select14();
  // The folder named gone in the cases is left out on purpose, to stand for a remembered folder
  // that no longer exists.
  for (const char* dir : {"hex", "home", "work"}) std::filesystem::create_directory(app.Dir.Path + dir);
  app.Platform.Env["HOME"] = app.Dir.Path + "home/";
  // Cancelling keeps the load from changing the folder settings between cases.
  app.Choose("");
  struct Case {
    std::string HexDir, File, Expected;
  };
  // A.HEX is not created either: the folder of the file in use is enough to decide, and it wins
  // over the remembered folder.
  const Case cases[] = {
      {app.Dir.Path + "hex/", "", app.Dir.Path + "hex/"},
      {app.Dir.Path + "hex/", app.Dir.Path + "work/A.HEX", app.Dir.Path + "work/"},
      {app.Dir.Path + "gone/", "", app.Dir.Path + "home/"},
      {app.Dir.Path, "", app.Dir.Path + "home/"},  // the data folder is the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.HexDir + " " + c.File);
    app.fm.Settings.FHexDir = c.HexDir;
    app.fm.Image.FHexFiles = c.File.empty() ? TStringList{} : TStringList{c.File};
    app.fm.LoadButtClick();
    EXPECT_EQ(app.View.FileDialogs.back().InitialDir, c.Expected);
  }
}

TEST(ProgrammingDataSize, TrimsTrailingBlanksAndRounds) {
  ImageApp app;
  app.Select14(2048, 128);
  app.fm.ResetCodeMemory(true, true);
  for (int i = 0; i < 1048; ++i) app.fm.Image.FRomData[i] = 0;
  for (int i = 0; i < 101; ++i) app.fm.Image.FEepromData[i] = 0;
  app.fm.Engine.SetProgrammingDataSize();
  // 1048 used words round up to 33 blocks of 32, which is 1056.
  EXPECT_EQ(app.fm.Engine.RomProgramSize(), 1056);
  // EEPROM rounds to an even count, so 101 used bytes become 102.
  EXPECT_EQ(app.fm.Engine.EepromProgramSize(), 102);
  // With this flag set the trailing blanks are no longer trimmed, and the full 2048 words count.
  app.fm.Chip.FCalWord = true;
  app.fm.Engine.SetProgrammingDataSize();
  EXPECT_EQ(app.fm.Engine.RomProgramSize(), 2048);
}
