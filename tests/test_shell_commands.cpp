// Recent files, Refresh, Clear and the window commands (IDE path and start,
// help, About, EEPROM Override), run through the controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "AppHarness.h"
#include "image/HexWriter.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::array<std::string, 4>;

std::string Rec(const std::string& body) { return ":" + body + CheckSum(body); }

// A file whose first ROM word is value.
TStringList OneWord(int value) {
  char body[16];
  std::snprintf(body, sizeof body, "02000000%02X%02X", value & 0xFF, value >> 8);
  return {Rec(body), ":00000001FF"};
}

// The controller started with the one-chip list and 16F84A selected (or
// none), no port, and the open dialog answering with a chosen file.
struct ShellApp : AppHarness {
  TProjFm* fm = nullptr;
  explicit ShellApp(bool selectChip = true, const TStringList& args = {}, const std::string& recent1 = "?") {
    Dir.WriteLines("pro.dat", {"1", selectChip ? "1" : "0", "0", "16F84A", "T", "1", "T", "F", "1", "F", "F", "none",
                               recent1, "?", "?", "?"});
    fm = &Start(args);
    View.Messages.clear();  // no port on this machine
  }
  std::string File(const std::string& name, int value = 1) { return Dir.WriteLines(name, OneWord(value)); }
  void Choose(const std::string& path) {
    View.OnOpenFile = [path](TFileDialog& d) {
      if (path.empty()) return false;
      d.FileName = path;
      return true;
    };
  }
  void Load(const std::string& path) {
    Choose(path);
    fm->LoadButtClick();
  }
  // Every file here sets word 0, so a merge into a loaded image says that it
  // overlapped; the tests look at what comes after.
  void Merge(const std::string& path) {
    Choose(path);
    const size_t before = View.Messages.size();
    fm->Merge1Click();
    if (View.Messages.size() == before + 1 && View.Messages.back().Text.rfind("Merged, but 1 of the words", 0) == 0)
      View.Messages.pop_back();
  }
  int Word0() const { return fm->Image.FRomData.empty() ? -1 : fm->Image.FRomData[0]; }
};

}  // namespace

TEST(RecentFiles, OrderAndCaptions) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX", 1), b = app.File("B.HEX", 2), c = app.File("C.HEX", 3);
  std::string d = app.File("D.HEX", 4), e = app.File("E.HEX", 5), m = app.File("M.HEX");
  for (const std::string& name : {a, b, c, d}) app.Load(name);
  app.Load(e);
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{e, d, c, b}));
  EXPECT_EQ(fm.Ctl.RecentFile1[0].Caption, " " + e);
  EXPECT_EQ(fm.Ctl.RecentFile1[3].Caption, " " + b);
  EXPECT_EQ(fm.Settings.FHexDir, app.Dir.Path);

  // A file loaded again moves up; it is not listed twice.
  app.Load(c);
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{c, e, d, b}));

  // A merged file joins the set in entry 1.
  app.Merge(m);
  EXPECT_EQ(fm.Settings.FRecentFiles[0], c + "+" + m);
  EXPECT_EQ(fm.Ctl.RecentFile1[0].Caption, " " + c + " " + m);

  // Opening entry 3 moves it to the top, the entries above it move down.
  fm.RecentFileClick(2);
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{d, c + "+" + m, e, b}));
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{d});
  EXPECT_EQ(app.Word0(), 4);
  // And a merged set reloads as a set.
  fm.RecentFileClick(1);
  EXPECT_EQ(fm.Image.FHexFiles, (TStringList{c, m}));
  EXPECT_EQ(app.Word0(), 3);
  EXPECT_TRUE(app.View.Messages.empty());

  // A long path is cut in the menu, not in the entry: in the middle, so the
  // start of the path and the file name both show.
  std::string longName = app.File(std::string(90, 'L') + "X.HEX");
  app.Load(longName);
  EXPECT_EQ(fm.Settings.FRecentFiles[0], longName);
  const std::string caption = fm.Ctl.RecentFile1[0].Caption;
  EXPECT_EQ(caption.size(), 80u);
  EXPECT_EQ(caption.substr(0, 10), (" " + longName).substr(0, 10));
  EXPECT_NE(caption.find("..."), std::string::npos);
  EXPECT_EQ(caption.substr(caption.size() - 8), "LLLX.HEX");
  // An ampersand in a path is shown, not taken for the menu's letter.
  std::filesystem::create_directory(app.Dir.Path + "R&D");
  const std::string rd = app.File("R&D/A.HEX");
  app.Load(rd);
  EXPECT_EQ(fm.Ctl.RecentFile1[0].Caption, " " + app.Dir.Path + "R&&D/A.HEX");
}

// How one merged set came to be listed twice: load A, merge B, load A again
// and merge B again.
TEST(RecentFiles, NoEntryTwiceAndNoBlankRow) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX"), b = app.File("B.HEX");
  for (int round = 0; round < 2; ++round) {
    app.Load(a);
    app.Merge(b);
  }
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{a + "+" + b, "?", "?", "?"}));
  EXPECT_TRUE(fm.Ctl.RecentFile1[0].Visible);
  EXPECT_FALSE(fm.Ctl.RecentFile1[1].Visible);
}

// A file from the command line gets an entry of its own, by its full name;
// merging into it grows that entry.
TEST(RecentFiles, MergeIntoACommandLineFileMakesItsOwnEntry) {
  TempDir files;
  std::string x = files.WriteLines("X.HEX", OneWord(7)), a = files.WriteLines("A.HEX", OneWord(1));
  std::string m = files.WriteLines("M.HEX", OneWord(2));
  for (const std::string& recent1 : {std::string("?"), a}) {
    ShellApp app(true, {x, "16F84A"}, recent1);
    ASSERT_EQ(app.fm->Image.FHexFiles, TStringList{x});
    EXPECT_EQ(app.fm->Settings.FRecentFiles[0], x);
    EXPECT_EQ(app.fm->Ctl.RecentFile1[0].Caption, " " + x);
    app.Merge(m);
    EXPECT_EQ(app.fm->Settings.FRecentFiles[0], x + "+" + m);
    EXPECT_EQ(app.fm->Settings.FRecentFiles[1], recent1);
  }
}

TEST(RecentFiles, OpeningAnEntryThatCannotLoad) {
  {
    ShellApp app(false);
    app.fm->Settings.FRecentFiles = {app.File("A.HEX"), "?", "?", "?"};
    app.fm->RecentFileClick(0);
    EXPECT_EQ(app.View.Texts(), TStringList{"Please select a processor"});
    EXPECT_TRUE(app.fm->Image.FHexFiles.empty());
  }
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX", 1), gone = app.File("GONE.HEX", 2);
  app.Load(gone);
  app.Load(a);
  // Cancel at the save question: nothing changes.
  fm.Image.FDataChanged = true;
  app.View.Answers = {mrCancel};
  fm.RecentFileClick(1);
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{a, gone, "?", "?"}));
  EXPECT_EQ(app.Word0(), 1);
  // An empty place does nothing.
  fm.Image.FDataChanged = false;
  fm.Image.FRomData[0] = 9;
  app.View.Messages.clear();
  fm.RecentFileClick(3);
  EXPECT_EQ(app.Word0(), 9);
  EXPECT_TRUE(app.View.Messages.empty());
  // A file that is gone is named.
  fs::remove(gone);
  fm.RecentFileClick(1);
  EXPECT_EQ(app.View.Texts(), TStringList{"File not found\r\r" + gone});
  EXPECT_EQ(fm.Settings.FRecentFiles[0], gone);
  EXPECT_TRUE(fm.Image.FRomData.empty());
}

// Saving at the question enters the saved file first; the entry opened is
// still the one picked, not the one that moved into its place.
TEST(RecentFiles, OpeningAnEntryAfterSavingAtTheQuestion) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX", 1), b = app.File("B.HEX", 2), saved = app.Dir.Path + "S.HEX";
  app.Load(a);
  app.Load(b);
  fm.Image.FDataChanged = true;
  app.View.Answers = {mrYes};
  app.View.OnSaveFile = [saved](TFileDialog& d) {
    d.FileName = saved;
    return true;
  };
  fm.RecentFileClick(1);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{a});
  EXPECT_EQ(app.Word0(), 1);
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{a, saved, b, "?"}));
}

// A name a dialog gives relative to the folder it started in is kept in
// full, so a reload after the program changed folder finds the same file.
TEST(RecentFiles, DialogNamesAreKeptInFull) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  fs::create_directory(app.Dir.Path + "work");
  app.Dir.WriteLines("work/A.HEX", OneWord(3));
  fm.Settings.FHexDir = app.Dir.Path + "work/";
  app.Load("A.HEX");
  app.View.OnSaveFile = [](TFileDialog& d) {
    d.FileName = "B.HEX";
    return true;
  };
  fm.Image.FDataChanged = true;
  fm.SaveButtClick();
  EXPECT_EQ(fm.Settings.FRecentFiles, (Entries{app.Dir.Path + "work/B.HEX", app.Dir.Path + "work/A.HEX", "?", "?"}));
  fm.Refresh1Click();
  EXPECT_EQ(app.Word0(), 3);
  EXPECT_TRUE(app.View.Messages.empty());
}

TEST(RefreshAndClear, RefreshReloadsFromDisk) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX", 1), b = app.File("B.HEX", 2);
  app.Load(a);
  app.Merge(b);
  app.Dir.WriteLines("A.HEX", OneWord(0x11));
  fm.Refresh1Click();
  EXPECT_TRUE(app.View.Messages.empty());  // nothing changed here: nothing to ask
  EXPECT_EQ(app.Word0(), 0x11);
  EXPECT_EQ(fm.Image.FHexFiles, (TStringList{a, b}));
}

// A reload of the file set asks before it throws away an edited image;
// Cancel keeps the edit, No reloads.
TEST(RefreshAndClear, AReloadAsksBeforeDiscardingEdits) {
  struct Case {
    const char* what;
    std::function<void(TProjFm&)> reload;
  };
  const Case cases[] = {
      {"Refresh", [](TProjFm& fm) { fm.Refresh1Click(); }},
      {"EEPROM Override", [](TProjFm& fm) { fm.EepLineModeClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellApp app;
    TProjFm& fm = *app.fm;
    app.Load(app.File("A.HEX", 1));
    fm.Image.FRomData[1] = 9;
    fm.Image.FDataChanged = true;
    app.View.Answers = {mrCancel};
    c.reload(fm);
    EXPECT_EQ(app.View.Texts(), TStringList{"Data file has changed. Do you wish to save it?"});
    EXPECT_EQ(fm.Image.FRomData[1], 9);
    EXPECT_TRUE(fm.Image.FDataChanged);
    app.View.Answers = {mrNo};
    c.reload(fm);
    EXPECT_EQ(fm.Image.FRomData[1], 16383);
    EXPECT_EQ(app.Word0(), 1);
    EXPECT_FALSE(fm.Image.FDataChanged);
  }
}

// A file of the set gone (a rebuild under way): the image and the names stay,
// and the message names the file.
TEST(RefreshAndClear, RefreshWithAFileMissingKeepsImageAndNames) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX", 1), b = app.File("B.HEX", 2);
  app.Load(a);
  app.Merge(b);
  const std::string caption = fm.Ctl.Caption;
  fs::remove(b);
  fm.Refresh1Click();
  ASSERT_EQ(app.View.Messages.size(), 1u);
  EXPECT_EQ(app.View.Messages[0].Text, "File not found\r\r" + b + "\r\rThe data shown is kept.");
  EXPECT_EQ(app.View.Messages[0].Type, mtError);
  EXPECT_EQ(app.Word0(), 1);
  EXPECT_EQ(fm.Image.FHexFiles, (TStringList{a, b}));
  EXPECT_EQ(fm.Ctl.Caption, caption);
  // Back on disk, the same command reloads it.
  app.File("B.HEX", 2);
  app.Dir.WriteLines("A.HEX", OneWord(0x11));
  fm.Refresh1Click();
  EXPECT_EQ(app.Word0(), 0x11);
}

TEST(RefreshAndClear, ClearAsksThenForgetsImageAndFiles) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  std::string a = app.File("A.HEX");
  app.Load(a);
  const std::string base = fm.FCaptionBase;
  fm.Image.FDataChanged = true;
  app.View.Answers = {mrCancel};
  fm.Clear1Click();
  EXPECT_EQ(app.View.Texts(), TStringList{"Data file has changed. Do you wish to save it?"});
  EXPECT_EQ(app.Word0(), 1);
  app.View.Answers = {mrNo};
  fm.Clear1Click();
  EXPECT_TRUE(fm.Image.FRomData.empty());
  EXPECT_TRUE(fm.Image.FHexFiles.empty());
  EXPECT_EQ(fm.Ctl.Caption, base);
  EXPECT_EQ(fm.Settings.FRecentFiles[0], a);
}

TEST(IdePath, AnyProgramCanBeChosen) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  const std::string tool = app.Dir.Write("ide", "#!/bin/sh\n");
  fs::permissions(tool, fs::perms(0755));
  const std::string notes = app.Dir.Write("notes.txt", "text");
  struct Case {
    std::string chosen;  // empty: the dialog is cancelled
    std::string path;
    bool ticked;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {tool, tool, true, {}},
      {"", tool, true, {}},
      {notes, tool, false, {"The path for this file is invalid"}},
  };
  for (const Case& c : cases) {
    app.View.Messages.clear();
    app.Choose(c.chosen);
    fm.Path1Click();
    const TFileDialog& shown = app.View.FileDialogs.back();
    EXPECT_EQ(shown.Title, "Set MPLAB Path");
    EXPECT_EQ(shown.DefaultExt, "");
    EXPECT_TRUE(shown.FileMustExist);
    EXPECT_EQ(fm.Settings.FMplabPath, c.path) << c.chosen;
    EXPECT_EQ(fm.Ctl.Path1.Checked, c.ticked) << c.chosen;
    EXPECT_EQ(app.View.Texts(), c.messages) << c.chosen;
  }
}

TEST(IdePath, StartLaunchesTheIdeAndSwitchesToTheFlyWindow) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  // The default path: the error, nothing else.
  fm.Start1Click();
  EXPECT_EQ(app.View.Texts(), TStringList{"The path for this file is invalid"});
  EXPECT_TRUE(app.Platform.Opened.empty());
  // Not shown while start-up is pending.
  fm.FStartupPending = true;
  fm.Start1Click();
  EXPECT_EQ(app.View.Messages.size(), 1u);
  fm.FStartupPending = false;

  const std::string tool = app.Dir.Write("ide", "#!/bin/sh\n");
  fs::permissions(tool, fs::perms(0755));
  fm.Settings.FMplabPath = tool;
  // A launch the system refuses: nothing is reported, the main window stays.
  app.Platform.ShellOpenResult = false;
  fm.Start1Click();
  EXPECT_EQ(app.Platform.Opened, TStringList{tool});
  EXPECT_TRUE(app.View.MainVisible);
  EXPECT_EQ(app.View.Messages.size(), 1u);

  app.Platform.ShellOpenResult = true;
  fm.Start1Click();
  EXPECT_FALSE(app.View.MainVisible);
  EXPECT_TRUE(fm.FlyForm.Visible);
  fm.FlyFormClose();
  EXPECT_TRUE(app.View.MainVisible);
  EXPECT_FALSE(fm.FlyForm.Visible);

  // A program deleted after it was chosen: the error on Start.
  fm.Ctl.Path1.Checked = true;
  fs::remove(tool);
  fm.Start1Click();
  EXPECT_EQ(app.View.Messages.size(), 2u);
  EXPECT_TRUE(fm.Ctl.Path1.Checked);
}

// A relative path (pro.dat may hold one) is checked in the working folder;
// the launcher gets that very file by its full name, never a bare name it
// would look up on PATH.
TEST(IdePath, StartLaunchesTheFileItCheckedByItsFullName) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  const std::string tool = app.Dir.Write("ide", "#!/bin/sh\n");
  fs::permissions(tool, fs::perms(0755));
  fs::current_path(app.Dir.Path);
  fm.Settings.FMplabPath = "ide";
  fm.Start1Click();
  fs::current_path(fs::temp_directory_path());
  ASSERT_EQ(app.Platform.Opened.size(), 1u);
  EXPECT_EQ(fs::path(app.Platform.Opened[0]), fs::canonical(tool));
}

TEST(HelpAndAbout, HelpWaitsWhileTimer1Runs) {
  ShellApp app;
  app.fm->Timer1.SetEnabled(true);
  app.fm->Contents1Click();
  EXPECT_EQ(app.Platform.HelpShown, 0);
  app.fm->Timer1.SetEnabled(false);
  app.fm->Contents1Click();
  EXPECT_EQ(app.Platform.HelpShown, 1);
}

TEST(HelpAndAbout, AboutNamesTheBoard) {
  ShellApp app;
  auto about = [&](int board) {
    app.View.Messages.clear();
    app.fm->Engine.SetBoardType(board);
    app.fm->About1Click();
    EXPECT_EQ(app.View.Messages.size(), 1u);
    EXPECT_EQ(app.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(app.View.Messages[0].Buttons, mbOK);
    return app.View.Messages[0].Text;
  };
  EXPECT_EQ(about(2), std::string(6 + 5, ' ') + " Quenzil Programmer \r\rRe.1.30 \r\r");
  EXPECT_EQ(about(9), about(5));
  EXPECT_NE(about(0), about(5));
}

TEST(EepromOverride, TogglesAndReloadsTheFiles) {
  ShellApp app;
  TProjFm& fm = *app.fm;
  // With no files only the tick changes.
  fm.EepLineModeClick();
  EXPECT_TRUE(fm.Ctl.EepLineMode.Checked);
  EXPECT_TRUE(fm.Image.FRomData.empty());
  fm.EepLineModeClick();
  // A file with EEPROM in its INHX32 segment: bytes, or one byte per word.
  app.Load(app.Dir.WriteLines("E.HEX", {":020000040000FA", ":0200000400F00A", Rec("020000000102"), ":00000001FF"}));
  ASSERT_EQ(fm.Image.FEepromData.size(), 0x40u);
  EXPECT_EQ(fm.Image.FEepromData[1], 2);
  fm.EepLineModeClick();
  EXPECT_EQ(fm.Image.FEepromData[0], 1);
  EXPECT_EQ(fm.Image.FEepromData[1], 255);
  fm.EepLineModeClick();
  EXPECT_FALSE(fm.Ctl.EepLineMode.Checked);
  EXPECT_EQ(fm.Image.FEepromData[1], 2);
  EXPECT_TRUE(app.View.Messages.empty());
}
