// Where the program keeps pro.dat and its chip list: beside itself in a build
// tree, in the user's data folder when installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppHarness.h"
#include "app/ProgramDirectory.h"

namespace {

namespace fs = std::filesystem;

// A file system with a program installed under prefix/bin and a home folder.
struct Layout {
  TempDir Root;
  std::string Bin = Root.Path + "prefix/bin/";
  std::string Share = Root.Path + "prefix/share/quenzil/";
  std::string Doc = Root.Path + "prefix/share/doc/quenzil/";
  std::string Home = Root.Path + "home";
  std::string UserDir = Home + "/.local/share/quenzil/";
  Layout() {
    fs::create_directories(Bin);
    fs::create_directories(Share);
    fs::create_directories(Home);
  }
  TProgramDirectoryInputs Inputs(bool exeDirWritable = true) const {
    return {Bin, std::nullopt, Home,
            [this, exeDirWritable](const std::string& dir) { return exeDirWritable || dir != Bin; }};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace

TEST(ProgramDirectory, BuildTreeOrPortableCopyUsesItself) {
  Layout l;
  Layout::Write(l.Bin + "chipinfo.cid", "beside");
  TProgramDirectory d = ChooseProgramDirectory(l.Inputs());
  EXPECT_EQ(d.Dir, l.Bin);
  EXPECT_FALSE(fs::exists(l.UserDir));
}

TEST(ProgramDirectory, ElsewhereTheUserFolderIsMadeAndGivenTheShippedChipList) {
  struct Case {
    const char* what;
    bool besideProgram;  // chipinfo.cid beside the program (read-only) rather than in share/quenzil
    std::optional<std::string> dataHome;
    std::string expectDir;  // relative to the root
  };
  const Case cases[] = {
      {"installed, no XDG_DATA_HOME", false, std::nullopt, "home/.local/share/quenzil/"},
      {"read-only program folder", true, std::nullopt, "home/.local/share/quenzil/"},
      {"XDG_DATA_HOME set", false, "DATA", "data/quenzil/"},
      {"relative XDG_DATA_HOME ignored", false, "data", "home/.local/share/quenzil/"},
      {"empty XDG_DATA_HOME ignored", false, "", "home/.local/share/quenzil/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout l;
    Layout::Write((c.besideProgram ? l.Bin : l.Share) + "chipinfo.cid", "shipped");
    TProgramDirectoryInputs in = l.Inputs(false);
    if (c.dataHome) in.DataHome = *c.dataHome == "DATA" ? l.Root.Path + "data" : *c.dataHome;
    TProgramDirectory d = ChooseProgramDirectory(in);
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(d.Dir, l.Root.Path + c.expectDir);
    EXPECT_EQ(Layout::Read(d.Dir + "chipinfo.cid"), "shipped");
    EXPECT_EQ(fs::status(d.Dir).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

TEST(ProgramDirectory, AChipListAlreadyInTheUserFolderIsKept) {
  Layout l;
  Layout::Write(l.Share + "chipinfo.cid", "shipped");
  fs::create_directories(l.UserDir);
  Layout::Write(l.UserDir + "chipinfo.cid", "the board's own");
  EXPECT_EQ(ChooseProgramDirectory(l.Inputs()).Dir, l.UserDir);
  EXPECT_EQ(Layout::Read(l.UserDir + "chipinfo.cid"), "the board's own");
}

TEST(ProgramDirectory, NoPlaceToWriteIsSaidAtOnce) {
  Layout l;
  TProgramDirectoryInputs noHome = l.Inputs();
  noHome.Home.reset();
  TProgramDirectory d = ChooseProgramDirectory(noHome);
  EXPECT_EQ(d.Dir, "");
  EXPECT_NE(d.Error.find("HOME"), std::string::npos) << d.Error;

  TProgramDirectoryInputs readOnly = l.Inputs();
  readOnly.Writable = [](const std::string&) { return false; };
  d = ChooseProgramDirectory(readOnly);
  EXPECT_EQ(d.Dir, "");
  EXPECT_NE(d.Error.find(l.UserDir), std::string::npos) << d.Error;

  // A file where a folder should be.
  Layout blocked;
  Layout::Write(blocked.Home + "/.local", "");
  d = ChooseProgramDirectory(blocked.Inputs());
  EXPECT_EQ(d.Dir, "");
  EXPECT_NE(d.Error.find(blocked.Home + "/.local/share"), std::string::npos) << d.Error;
}

TEST(ProgramDirectory, InstalledManualAndChipListAreFoundFromTheProgram) {
  Layout l;
  EXPECT_EQ(ManualIndex(l.Bin), "");
  EXPECT_EQ(InstalledChipList(l.Bin), "");
  fs::create_directories(l.Doc + "manual");
  Layout::Write(l.Doc + "manual/index.html", "");
  Layout::Write(l.Share + "chipinfo.cid", "");
  EXPECT_EQ(fs::canonical(ManualIndex(l.Bin)), fs::canonical(l.Doc + "manual/index.html"));
  EXPECT_EQ(fs::canonical(InstalledChipList(l.Bin)), fs::canonical(l.Share + "chipinfo.cid"));
}

// The controller in a read-only program folder keeps its settings in the
// user's folder, and finds them there on the next start.
TEST(ProgramDirectory, SettingsOfAReadOnlyProgramFolderGoToTheUserFolder) {
  AppHarness h;  // its folder holds the chip list: the program folder
  TempDir home;
  const std::string exeDir = h.Dir.Path;
  TProgramDirectoryInputs in{exeDir, std::nullopt, home.Path,
                             [&exeDir](const std::string& dir) { return dir != exeDir; }};
  const std::string userDir = home.Path + ".local/share/quenzil/";
  for (int run = 0; run < 2; ++run) {
    TProgramDirectory d = ChooseProgramDirectory(in);
    ASSERT_EQ(d.Dir, userDir);
    h.Fm = std::make_unique<TProjFm>(h.View, h.Platform, d.Dir, TStringList{});
    h.Platform.Advance(100);
    EXPECT_EQ(h.Fm->Ctl.ChipSelect.Items.size(), 1u);  // the seeded chip list loaded
    EXPECT_EQ(h.Fm->Ctl.IgnoreBlankCheck1.Checked, run == 1);
    if (run == 0) h.Fm->IgnoreBlankCheck1Click();
    ASSERT_TRUE(h.Fm->Close());
    h.Fm.reset();
    EXPECT_TRUE(home.Exists(".local/share/quenzil/pro.dat"));
    EXPECT_FALSE(h.Dir.Exists("pro.dat"));
  }
}
