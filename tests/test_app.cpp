// Start-up, settings, command line and shutdown of the controller.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AppHarness.h"
#include "FileFaults.h"
#include "SimBoardRig.h"
#include "app/CommandLine.h"
#include "app/HelpSections.h"
#include "app/ProDat.h"
#include "base/TextFile.h"

TEST(Startup, FirstRunWritesSixteenDefaultLinesOnExit) {
  AppHarness h;
  TProjFm& fm = h.Start();
  EXPECT_FALSE(fm.FStartupPending);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(fm.Timer2.Enabled());
  EXPECT_EQ(fm.Engine.BoardType(), 1);
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, -1);
  ASSERT_TRUE(fm.Close());
  EXPECT_TRUE(h.View.Closed);
  EXPECT_EQ(h.Dir.Read("pro.dat"),
            "1\r\n1\r\n-1\r\n\r\nT\r\n1\r\nT\r\nF\r\n1\r\nF\r\nF\r\nnone\r\n?\r\n?\r\n?\r\n?\r\n");
}

namespace {

const char* const kFifteenLines[] = {"3", "5", "2", "16F84A",        "F", "2", "F", "T",
                                     "2", "T", "T", "/usr/bin/true", "?", "?", "?"};

TStringList Lines(std::initializer_list<const char*> lines) { return TStringList(lines.begin(), lines.end()); }

}  // namespace

TEST(ProDat, FifteenLinesApplyAllButTheRecentEntries) {
  TStringList lines(std::begin(kFifteenLines), std::end(kFifteenLines));
  TProDat s = ParseProDat(lines, [](const std::string&) { return true; });
  EXPECT_EQ(s.Port, 3);
  EXPECT_EQ(s.SavedCount, 5);
  EXPECT_EQ(s.SavedPosition, 2);
  EXPECT_EQ(s.SavedName, "16F84A");
  EXPECT_EQ(s.AutoUpdateFiles, false);
  EXPECT_EQ(s.BoardType, 2);
  EXPECT_EQ(s.PositivePolarity, false);
  EXPECT_TRUE(s.IgnoreBlankCheck);
  EXPECT_EQ(s.CalInsertStyle, 2);
  EXPECT_TRUE(s.EepromOverride);
  EXPECT_TRUE(s.IcspMode);
  EXPECT_EQ(s.MplabPath, "/usr/bin/true");
  for (const std::string& entry : s.RecentFiles) EXPECT_EQ(entry, "?");
}

TEST(ProDat, NumbersBooleansAndMissingLines) {
  struct Case {
    TStringList lines;
    int port, count, position, board, style;
    std::optional<bool> autoUpdate, positive;
  };
  const Case cases[] = {
      // Not numbers: port, count and position -1; board and insert style 1.
      {Lines({"x", "", "1.5", "N", "t", "two", "yes", "T", "?"}), -1, -1, -1, 1, 1, false, false},
      // An insert style outside 0 to 2 becomes 1: a negative one would act as
      // "use the file's value" and overwrite the chip's calibration.
      {Lines({"9", "1", "0", "A", "T", "0", "T", "F", "3"}), 9, 1, 0, 0, 1, true, true},
      {Lines({"1", "1", "0", "A", "T", "0", "T", "F", "-4"}), 1, 1, 0, 0, 1, true, true},
      {Lines({"1", "1", "0", "A", "T", "0", "T", "F", "-1"}), 1, 1, 0, 0, 1, true, true},
      // Missing lines keep their defaults; menu ticks keep their creation state.
      {Lines({"4"}), 4, -1, -1, 1, 1, std::nullopt, std::nullopt},
      {{}, 1, -1, -1, 1, 1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    TProDat s = ParseProDat(c.lines, [](const std::string&) { return true; });
    EXPECT_EQ(s.Port, c.port);
    EXPECT_EQ(s.SavedCount, c.count);
    EXPECT_EQ(s.SavedPosition, c.position);
    EXPECT_EQ(s.BoardType, c.board);
    EXPECT_EQ(s.CalInsertStyle, c.style);
    EXPECT_EQ(s.AutoUpdateFiles, c.autoUpdate);
    EXPECT_EQ(s.PositivePolarity, c.positive);
  }
}

TEST(ProDat, RecentEntriesMustNameAnExistingHexFile) {
  TStringList lines = Lines({"1", "-1", "-1", "", "T", "1", "T", "F", "1", "F", "F", "none", "/a/A.HEX", "/a/b.txt",
                             "/a/gone.hex", "/a/A.hex+/a/B.hex", "line after the 16th"});
  auto exists = [](const std::string& name) { return name == "/a/A.HEX" || name == "/a/b.txt"; };
  TProDat s = ParseProDat(lines, exists);
  EXPECT_EQ(s.RecentFiles[0], "/a/A.HEX");
  EXPECT_EQ(s.RecentFiles[1], "?");  // not a HEX file
  EXPECT_EQ(s.RecentFiles[2], "?");  // gone
  EXPECT_EQ(s.RecentFiles[3], "?");  // a "+"-joined set is no file name
}

TEST(CommandLine, ArgumentsAreReadByPosition) {
  auto exists = [](const std::string& name) { return name == "X.HEX"; };
  struct Case {
    TStringList args;
    std::string file, chip;
    bool fly, quit, hasPort;
    int port;
  };
  const Case cases[] = {
      {{}, "", "", false, false, false, -1},
      {{"X.HEX", "16F84A", "f"}, "X.HEX", "16F84A", false, false, false, -1},
      {{"X.HEX", "16F84A", "/F", "/Q", "3"}, "X.HEX", "16F84A", true, true, true, 3},
      {{"X.HEX", "16F84A", "/f", "/q", "COM3"}, "X.HEX", "16F84A", false, false, true, -1},
      // A missing file drops everything after it.
      {{"MISSING.HEX", "16F84A", "/F", "/Q", "3"}, "", "", false, false, false, -1},
  };
  for (const Case& c : cases) {
    TCommandLine cl = ParseCommandLine(c.args, exists);
    EXPECT_EQ(cl.HexFile, c.file);
    EXPECT_EQ(cl.ChipName, c.chip);
    EXPECT_EQ(cl.Fly, c.fly);
    EXPECT_EQ(cl.QuitWhenDone, c.quit);
    EXPECT_EQ(cl.HasPort, c.hasPort);
    EXPECT_EQ(cl.Port, c.port);
  }
}

// Empty places close up wherever they are: the menu shows no blank row.
TEST(Startup, RecentEntriesCloseUp) {
  AppHarness h;
  std::string a = h.Dir.Write("A.HEX", ":00000001FF\r\n");
  std::string b = h.Dir.Write("B.HEX", ":00000001FF\r\n");
  h.Dir.WriteLines("pro.dat", {"1", "-1", "-1", "", "T", "1", "T", "F", "1", "F", "F", "none", "?", a, "?", b});
  TProjFm& fm = h.Start();
  EXPECT_EQ(fm.Settings.FRecentFiles, (std::array<std::string, 4>{a, b, "?", "?"}));
  EXPECT_EQ(fm.Ctl.RecentFile1[0].Caption, " " + a);
  EXPECT_EQ(fm.Ctl.RecentFile1[1].Caption, " " + b);
  EXPECT_EQ(fm.Ctl.RecentFile1[2].Caption, "");
  EXPECT_FALSE(fm.Ctl.RecentFile1[2].Visible);
  EXPECT_EQ(fm.Settings.FHexDir, h.Dir.Path);
  // Entry 1 is the file set to reload.
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{a});
}

// Through the real file check: both files exist, yet a "+"-joined set is
// no file name.
TEST(Startup, MergedRecentEntryIsNotRestored) {
  AppHarness h;
  std::string a = h.Dir.Write("A.HEX", ":00000001FF\r\n");
  std::string b = h.Dir.Write("B.HEX", ":00000001FF\r\n");
  h.Dir.WriteLines("pro.dat",
                   {"1", "-1", "-1", "", "T", "1", "T", "F", "1", "F", "F", "none", a + "+" + b, b, "?", "?"});
  TProjFm& fm = h.Start();
  EXPECT_EQ(fm.Settings.FRecentFiles, (std::array<std::string, 4>{b, "?", "?", "?"}));
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{b});
}

TEST(Startup, SettingsSurviveARestart) {
  AppHarness h;
  h.Dir.WriteLines("pro.dat", {"1", "-1", "-1", "", "F", "2", "F", "T", "2", "T", "T", "none"});
  {
    TProjFm& fm = h.Start();
    EXPECT_FALSE(fm.Ctl.AutoUpdateFiles1.Checked);
    EXPECT_EQ(fm.Engine.BoardType(), 2);
    EXPECT_TRUE(fm.Ctl.ModelItems[2].Checked);
    EXPECT_FALSE(fm.Ctl.Positive1.Checked);
    EXPECT_TRUE(fm.Ctl.Negative1.Checked);
    EXPECT_FALSE(fm.Engine.ResetPolarity());
    EXPECT_TRUE(fm.Ctl.IgnoreBlankCheck1.Checked);
    EXPECT_EQ(fm.Config.FCalInsertStyle, 2);
    EXPECT_TRUE(fm.Ctl.InsertFileIntoOriginal1.Checked);
    EXPECT_TRUE(fm.Ctl.EepLineMode.Checked);
    EXPECT_TRUE(fm.Ctl.ICSPMode1.Checked);
    EXPECT_EQ(fm.Ctl.ICSPLabel.Caption, "");  // only the tick is restored
    ASSERT_TRUE(fm.Close());
  }
  EXPECT_EQ(h.Dir.Read("pro.dat"),
            "1\r\n1\r\n-1\r\n\r\nF\r\n2\r\nF\r\nT\r\n2\r\nT\r\nT\r\nnone\r\n?\r\n?\r\n?\r\n?\r\n");
}

// "Verify the whole chip after programming" lives in options.txt beside
// pro.dat, whose sixteen lines stay as they were; a file that is not ours
// leaves the default.
TEST(Startup, VerifyAllTickSurvivesARestartBesideProDat) {
  AppHarness h;
  {
    TProjFm& fm = h.Start();
    EXPECT_FALSE(fm.Ctl.VerifyAll1.Checked);
    EXPECT_FALSE(fm.OperationOptions().VerifyAll);
    fm.VerifyAll1Click();
    EXPECT_TRUE(fm.OperationOptions().VerifyAll);
    ASSERT_TRUE(fm.Close());
  }
  EXPECT_EQ(h.Dir.Read("options.txt"), "verify-all=T\r\n");
  TStringList proDat;
  ASSERT_TRUE(LoadLinesFromFile(h.Dir.Path + "pro.dat", proDat));
  EXPECT_EQ(proDat.size(), 16u);
  {
    AppHarness again;
    again.Dir.Write("options.txt", "garbage\r\n" + h.Dir.Read("options.txt"));
    EXPECT_TRUE(again.Start().Ctl.VerifyAll1.Checked);
  }
  for (const char* contents : {"", "verify-all=yes\r\n", "\xff\xfe"}) {
    AppHarness again;
    again.Dir.Write("options.txt", contents);
    TProjFm& fm = again.Start();
    EXPECT_FALSE(fm.Ctl.VerifyAll1.Checked) << contents;
    // Unticked, it is written back as such.
    ASSERT_TRUE(fm.Close());
    EXPECT_EQ(again.Dir.Read("options.txt"), "verify-all=F\r\n");
  }
}

TEST(Startup, NonNumberPortFailsActivationWithItsMessage) {
  AppHarness h;
  h.Dir.WriteLines("pro.dat", {"COM1"});
  TProjFm& fm = h.Start();
  EXPECT_TRUE(h.View.Shown("There appears to be a problem accessing the COM Port"));
  EXPECT_EQ(fm.Ctl.ComLabel.Caption, "COM x");
  EXPECT_FALSE(fm.Serial1.Active());
  EXPECT_FALSE(fm.Timer1.Enabled());
}

TEST(Caption, NamesEveryFileAndIsCutTo80Characters) {
  AppHarness h;
  TProjFm& fm = h.Start();
  EXPECT_EQ(fm.Ctl.Caption, "Quenzil    Re.1.30 ");
  std::string name(26, 'n');
  fm.Image.FHexFiles = {"/d/" + name + "1.HEX", "/e/" + name + "2.HEX", "/f/" + name + "3.HEX", "/g/" + name + "4.HEX"};
  fm.SetCaption();
  EXPECT_EQ(fm.Ctl.Caption.size(), 80u);
  EXPECT_EQ(fm.Ctl.Caption.substr(0, 22), "Quenzil    Re.1.30  <n");
  fm.Image.FHexFiles = {"/d/short.hex"};
  fm.SetCaption();
  EXPECT_EQ(fm.Ctl.Caption, "Quenzil    Re.1.30  <short.hex>");
}

TEST(Shutdown, AFailedWriteKeepsTheOldSettingsWhole) {
  AppHarness h;
  h.Dir.WriteLines("pro.dat", {"2"});
  TProjFm& fm = h.Start();
  {
    FullDisk full(8);
    ASSERT_TRUE(fm.Close());
  }
  EXPECT_EQ(h.Dir.Read("pro.dat"), "2\r\n");
  // No temporary file is left behind.
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(h.Dir.Path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);  // pro.dat and chipinfo.cid
}

namespace {
const char kGoodHexForSettings[] = ":020000000528D1\r\n:00000001FF\r\n";
}  // namespace

// A path holding a line break would shift every setting after it: it is not
// kept, and the file stays sixteen lines that this and older versions read.
TEST(Shutdown, PathsWithLineBreaksDoNotShiftTheSettings) {
  AppHarness h;
  h.Dir.WriteLines("pro.dat", {"1", "-1", "-1", "", "T", "2", "T", "F", "0", "F", "F", "none"});
  TProjFm& fm = h.Start();
  fm.Settings.FMplabPath = h.Dir.Path + "ide\n3";
  fm.Settings.FRecentFiles = {h.Dir.Write("a\r\n5\r\nb.hex", kGoodHexForSettings),
                              h.Dir.Write("c.hex", kGoodHexForSettings), "?", "?"};
  ASSERT_TRUE(fm.Close());
  TStringList lines;
  ASSERT_TRUE(LoadLinesFromFile(h.Dir.Path + "pro.dat", lines));
  ASSERT_EQ(lines.size(), 16u);
  const TProDat s = ParseProDat(lines, [](const std::string&) { return true; });
  EXPECT_EQ(s.BoardType, 2);
  EXPECT_EQ(s.CalInsertStyle, 0);
  EXPECT_EQ(s.MplabPath, "none");
  EXPECT_EQ(s.RecentFiles[0], "?");
  EXPECT_EQ(s.RecentFiles[1], h.Dir.Path + "c.hex");
}

// pro.dat and the chip list are read only up to a size far beyond any real
// one: a huge file is not held in memory, and counts as unusable.
TEST(Startup, OversizedSettingsAndChipListAreNotRead) {
  AppHarness h;
  std::string proDat = "2\r\n-1\r\n-1\r\n\r\nT\r\n3\r\n";
  proDat += std::string(1 << 20, ' ') + "\r\n";
  h.Dir.Write("pro.dat", proDat);
  std::ifstream shipped(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", std::ios::binary);
  std::string list((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  h.Dir.Write("chipinfo.cid", list + std::string(17 << 20, ' ') + "\r\n");
  TProjFm& fm = h.Start();
  EXPECT_EQ(fm.Engine.BoardType(), 1);  // the default, not the file's 3
  EXPECT_TRUE(h.View.Shown("Chip configuration file is missing or contains no data"));
}

namespace {

// One word, 0x2805, at address 0 of a 14-bit chip.
const char kOneWordHex[] = ":020000000528D1\r\n:00000001FF\r\n";

TStringList Settings(const std::string& count, const std::string& position, const std::string& name,
                     const std::string& recent1 = "?") {
  return {"1", count, position, name, "T", "1", "T", "F", "1", "F", "F", "none", recent1, "?", "?", "?"};
}

}  // namespace

TEST(Startup, CommandLineChipIsSelectedOnlyWhileTheChipListIsTheOneSaved) {
  struct Case {
    const char* what;
    bool writeSettings;
    std::string count;
    int expectedIndex;
  };
  const Case cases[] = {
      {"count matches", true, "1", 0},
      {"another count", true, "2", -1},
      {"no settings file", false, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    std::string hex = h.Dir.Write("X.HEX", kOneWordHex);
    if (c.writeSettings) h.Dir.WriteLines("pro.dat", Settings(c.count, "-1", ""));
    TProjFm& fm = h.Start({hex, "pic16f84a"});
    EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, c.expectedIndex);
    EXPECT_EQ(fm.Image.FHexFiles, TStringList{hex});
    // The file is loaded only into a selected chip, and then becomes a recent entry.
    if (c.expectedIndex == 0) {
      ASSERT_EQ(fm.Image.FRomData.size(), 0x400u);
      EXPECT_EQ(fm.Image.FRomData[0], 10245);
      EXPECT_NE(fm.Ctl.Caption.find("<X.HEX>"), std::string::npos);
    } else {
      EXPECT_TRUE(fm.Image.FRomData.empty());
    }
    EXPECT_EQ(fm.Settings.FRecentFiles[0], c.expectedIndex == 0 ? hex : "?");
  }
}

// A file named relative to where the program was started stays the same
// file after the program has made its own folder current.
TEST(Startup, RelativeCommandLineFileSurvivesAChangeOfFolder) {
  AppHarness h;
  std::filesystem::create_directory(h.Dir.Path + "work");
  h.Dir.Write("work/X.HEX", kOneWordHex);
  h.Dir.WriteLines("pro.dat", Settings("1", "-1", ""));
  std::filesystem::current_path(h.Dir.Path + "work");
  TProjFm& fm = h.Start({"X.HEX", "16F84A"});
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{h.Dir.Path + "work/X.HEX"});
  fm.Refresh1Click();
  ASSERT_FALSE(fm.Image.FRomData.empty());
  EXPECT_EQ(fm.Image.FRomData[0], 10245);
}

TEST(Startup, SavedChipAndFirstRecentEntryComeBack) {
  AppHarness h;
  std::string a = h.Dir.Write("A.HEX", kOneWordHex);
  h.Dir.WriteLines("pro.dat", Settings("1", "0", "16F84A", a));
  // A missing command-line file drops the chip, /F and the port after it
  // (with /Q the run is refused instead: see the programming tests).
  TProjFm& fm = h.Start({h.Dir.Path + "MISSING.HEX", "16F628A", "/F", "-", "3"});
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, 0);
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{a});
  ASSERT_FALSE(fm.Image.FRomData.empty());
  EXPECT_EQ(fm.Image.FRomData[0], 10245);
  EXPECT_FALSE(fm.FQuitWhenDone);
  EXPECT_EQ(fm.Serial1.Port(), 1);
}

TEST(Startup, SavedChipWithAnotherNameIsNotSelected) {
  AppHarness h;
  h.Dir.WriteLines("pro.dat", Settings("1", "0", "16F84"));
  TProjFm& fm = h.Start();
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, -1);
  EXPECT_EQ(h.View.Texts(), TStringList{"There appears to be a problem accessing the COM Port"});
}

TEST(Startup, UnusableChipListClosesTheProgramAndSavesTheSettings) {
  AppHarness h;
  h.Dir.Write("chipinfo.cid", "CHIPNAME=BROKEN\r\nINCLUDE=maybe\r\n");
  h.Dir.WriteLines("pro.dat", {"4", "1", "0", "16F84A"});
  TProjFm& fm = h.Start();
  EXPECT_TRUE(fm.FClosed);
  EXPECT_TRUE(h.View.Closed);
  ASSERT_GE(h.View.Messages.size(), 1u);
  EXPECT_EQ(h.View.Messages[0].Type, mtError);
  // Written at the moment of the close: port still 1, no chip in the selector.
  EXPECT_EQ(h.Dir.Read("pro.dat").substr(0, 12), "1\r\n0\r\n-1\r\n\r\n");
}

TEST(Shutdown, CancelAtTheSaveQuestionKeepsTheProgramAndItsSettings) {
  AppHarness h;
  h.Dir.WriteLines("pro.dat", {"2"});
  TProjFm& fm = h.Start();
  fm.Image.FDataChanged = true;
  h.View.Messages.clear();
  h.View.Answers = {mrCancel};
  EXPECT_FALSE(fm.Close());
  ASSERT_EQ(h.View.Messages.size(), 1u);
  EXPECT_EQ(h.View.Messages[0].Text, "Data file has changed. Do you wish to save it?");
  EXPECT_EQ(h.View.Messages[0].Buttons, mbYesNoCancel);
  EXPECT_FALSE(fm.FClosed);
  EXPECT_FALSE(h.View.Closed);
  EXPECT_EQ(h.Dir.Read("pro.dat"), "2\r\n");
  // No: close without saving.
  h.View.Answers = {mrNo};
  EXPECT_TRUE(fm.Close());
  TStringList written = SplitLines(h.Dir.Read("pro.dat"));
  ASSERT_EQ(written.size(), 16u);
  EXPECT_EQ(written[0], "2");
}

TEST(Startup, CommandLineWindowChoicesOnAnOpenPort) {
  struct Case {
    const char* what;
    TStringList extra;
    bool quit, fly, minimised;
  };
  const Case cases[] = {
      {"f is not /F", {"f"}, false, false, false},
      {"/F opens the fly window", {"/F"}, false, true, false},
      {"/Q wins over /F", {"/F", "/Q", "3"}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    h.UsePort(1, "sim");
    h.UsePort(3, "sim");
    std::string hex = h.Dir.Write("X.HEX", kOneWordHex);
    h.Dir.WriteLines("pro.dat", Settings("1", "-1", ""));
    TStringList args = {hex, "16F84A"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    TProjFm& fm = h.Start(args);
    EXPECT_TRUE(fm.Serial1.Active());
    EXPECT_EQ(fm.Serial1.Port(), c.quit ? 3 : 1);
    EXPECT_EQ(fm.FQuitWhenDone, c.quit);
    EXPECT_EQ(h.View.WindowState == wsMinimized, c.minimised);
    EXPECT_EQ(fm.FlyForm.Visible, c.fly);
    EXPECT_EQ(h.View.MainVisible, !c.fly);
    // The board is reset: a one-second pulse on the reset line, then the watchdog.
    EXPECT_EQ(h.Platform.Delays, std::vector<int>{1000});
    EXPECT_TRUE(fm.Timer1.Enabled());
    EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, 0);
  }
}

TEST(Help, ContentsOpensTheFirstPageExceptWhileTheBoardIsBusy) {
  AppHarness h;
  TProjFm& fm = h.Start();
  fm.Contents1Click();
  fm.Timer1.SetEnabled(true);  // an operation or a reset runs
  fm.Contents1Click();
  EXPECT_EQ(h.Platform.HelpSections, TStringList{""});
}

// Every section the program opens is an anchor of the shipped manual.
TEST(Help, EverySectionIsInTheManual) {
  std::ifstream in(QUENZIL_SOURCE_DIR "/docs/manual/index.html");
  const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(manual.empty());
  const std::pair<int, const char*> contexts[] = {{1, "code-editor"}, {3, "erase"}, {4, "debug-vector"},
                                                  {6, "calibration"}, {2, ""},      {0, ""}};
  for (auto [context, section] : contexts) EXPECT_EQ(HelpSectionOfContext(context), section) << context;
  for (const char* section :
       {HelpSection::Port, HelpSection::FuseEditor, HelpSection::FuseValues, HelpSection::ChipListEditor,
        HelpSection::CodeEditor, HelpSection::Erase, HelpSection::DebugVector, HelpSection::Calibration})
    EXPECT_NE(manual.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
}

// A model that resets the board on the other level of the line gets no
// greeting: the status stays on the failure and names the cure.
TEST(BoardModel, AWrongModelLeavesTheStatusOnTheFailedReset) {
  SimBoardRig rig(2);
  TProjFm& fm = rig.Start();
  ASSERT_EQ(fm.Engine.BoardType(), 2);  // matched from Qelta-A, which resets alike
  rig.H.View.Messages.clear();
  fm.ProgrammerModelClick(0);
  rig.Ticks(16);
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Text.rfind("Reset failed. Please check...", 0), 0u);
  EXPECT_EQ(fm.Engine.BoardType(), 0);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Reset failed: choose the board's model in File > Programmer");
  // Choosing the board's model brings it back.
  fm.ProgrammerModelClick(2);
  rig.Settle();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Quenzil board connected");
}

// A restart brings back the chip with the files loaded for it, never the
// last file of another chip.
TEST(Startup, ARestartNeverLoadsTheFilesOfAnotherChip) {
  AppHarness h;
  std::filesystem::copy_file(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", h.Dir.Path + "chipinfo.cid",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string a = h.Dir.Write("A.HEX", kOneWordHex);
  const std::string b = h.Dir.Write("B.HEX", kOneWordHex);
  const auto select = [&h](const std::string& chip) {
    h.Fm->Ctl.ChipSelect.ItemIndex = h.Fm->FindChipCBText(chip);
    ASSERT_NE(h.Fm->Ctl.ChipSelect.ItemIndex, -1) << chip;
    h.Fm->ChipSelectChange();
  };
  const auto load = [&h](const std::string& file) {
    h.View.OnOpenFile = [file](TFileDialog& d) {
      d.FileName = file;
      return true;
    };
    h.Fm->LoadButtClick();
    ASSERT_EQ(h.Fm->Image.FHexFiles, TStringList{file});
  };
  const auto restart = [&h] {
    ASSERT_TRUE(h.Fm->Close());
    h.Fm.reset();
    h.Start();
  };
  h.Start();
  select("16F84A");
  load(a);
  select("16F877A");
  restart();
  EXPECT_EQ(h.Fm->Ctl.ChipSelect.Text(), "16F877A");
  EXPECT_TRUE(h.Fm->Image.FHexFiles.empty());
  EXPECT_TRUE(h.Fm->Image.FRomData.empty());
  EXPECT_EQ(h.Fm->Ctl.Caption.find("A.HEX"), std::string::npos);

  // Files loaded for the chip selected come back with it, also after a
  // change of chip and back.
  load(b);
  select("16F84A");
  select("16F877A");
  restart();
  EXPECT_EQ(h.Fm->Ctl.ChipSelect.Text(), "16F877A");
  EXPECT_EQ(h.Fm->Image.FHexFiles, TStringList{b});
  load(a);
  restart();
  EXPECT_EQ(h.Fm->Image.FHexFiles, TStringList{a});
}

// Cancel in the middle of programming leaves part of the image in the chip:
// both windows say so, past the board's greeting, until the next operation.
// A cancelled read says nothing of the kind. (A press during the blank check
// takes effect at the first ROM block, so it too leaves the chip written.)
TEST(Cancel, AProgramRunCutShortSaysTheChipIsPartlyWritten) {
  struct Case {
    const char* what;
    TStep step;  // cancelled at the first notification of this step
    bool program;
    bool partly;
  };
  const Case cases[] = {{"ROM writes", TStep::ProgramRomData, true, true},
                        {"EEPROM writes", TStep::ProgramEepromData, true, true},
                        {"blank check", TStep::BlankRomResult, true, true},
                        {"read", TStep::ReadRomData, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimBoardRig rig;
    rig.UseShippedChipFile();
    TProjFm& fm = rig.Start();
    fm.FSimFollowsSelection = true;
    ASSERT_TRUE(rig.SelectChip("16F84A"));
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    fm.ResetCodeMemory(true, true);
    for (auto& word : fm.Image.FRomData) word = 10240;
    for (auto& byte : fm.Image.FEepromData) byte = 7;
    fm.Config.FFuse[1] = 0x3FF1;
    bool pressed = false;
    rig.AfterEachNotification([&] {
      if (fm.Engine.Step() != c.step || pressed) return;
      pressed = true;
      fm.CanButtClick();
    });
    rig.H.View.Messages.clear();
    if (c.program)
      fm.ProgButtClick();
    else
      fm.ReadButtClick();
    rig.Settle();
    ASSERT_TRUE(pressed);
    ASSERT_EQ(fm.Engine.Step(), TStep::Idle);
    EXPECT_EQ(fm.Engine.Outcome().Kind, TOutcomeKind::Cancelled);
    EXPECT_EQ(fm.Engine.Outcome().PartlyWritten, c.partly);
    if (c.partly) {
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, kPartlyWrittenStatus);
      EXPECT_EQ(fm.FlyForm.StatusLabel.Caption, kPartlyWrittenStatus);
      EXPECT_TRUE(fm.FlyForm.StatusLabel.Visible);
      // Programming again clears it.
      rig.AfterEachNotification([] {});
      fm.ProgButtClick();
      rig.Settle();
      EXPECT_EQ(rig.H.View.Texts().back(), "Programming complete.");
      EXPECT_EQ(fm.FlyForm.StatusLabel.Caption, "");
      EXPECT_NE(fm.Ctl.StatusLabel.Caption, kPartlyWrittenStatus);
    } else {
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
      EXPECT_EQ(fm.FlyForm.StatusLabel.Caption, "");
    }
  }
}
