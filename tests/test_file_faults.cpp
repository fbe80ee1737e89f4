// HEX files that cannot be read or written as asked: every load and save
// tells the user what went wrong and keeps the user's data and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "AppHarness.h"
#include "FileFaults.h"
#include "base/TextFile.h"
#include "image/HexWriter.h"

namespace fs = std::filesystem;

namespace {

std::string Rec(const std::string& body) { return ":" + body + CheckSum(body); }

const std::string kLoadError = "Error loading file";
const std::string kSaveError = "A problem occurred while trying to save the HEX file";

// Peak memory the process gains while fn runs, in bytes.
size_t PeakGrowth(const std::function<void()>& fn) {
  auto status = [](const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0ull;
  };
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const size_t before = status("VmRSS");
  fn();
  const size_t peak = status("VmHWM");
  return peak > before ? peak - before : 0;
}

// The controller with a 14-bit chip (ROM, EEPROM, ID and one configuration
// word) or an 18F chip selected.
struct FileApp : AppHarness {
  // Commands leave the process in the program folder, which goes with the
  // harness: the test comes back to where it started.
  const fs::path StartDir = fs::current_path();
  TProjFm& fm;
  explicit FileApp(bool core16 = false) : fm(Start()) {
    fm.Ctl.ChipSelect.Items = {core16 ? "18F452" : "16F84A"};
    fm.Ctl.ChipSelect.ItemIndex = 0;
    fm.Chip.FRomSize = core16 ? 0x4000 : 0x400;
    fm.Chip.FEepromSize = core16 ? 0x100 : 0x80;
    fm.Chip.FRomBlank = core16 ? 0xFFFF : 0x3FFF;
    fm.Chip.FCoreType = core16 ? 0 : 5;
    fm.Chip.FFuseCount = core16 ? 7 : 1;
    fm.Chip.FFuseBlank.fill(0xFFFF);
    fm.Chip.FFuseBlank[1] = core16 ? 0x27FF : 0x3FFF;
    fm.Chip.FFlashChip = true;
    View.Messages.clear();
  }
  ~FileApp() { fs::current_path(StartDir); }

  bool LoadByDialog(const std::string& path) {
    View.OnOpenFile = [path](TFileDialog& d) {
      d.FileName = path;
      return true;
    };
    return fm.DoLoadProcedure(false, "");
  }
  // Fills the image with data of the user's that is not in any file.
  void ChangeImage() {
    fm.ResetCodeMemory(true, true);
    for (size_t i = 0; i < fm.Image.FRomData.size(); ++i) fm.Image.FRomData[i] = i % 97;
    fm.Image.FEepromData[3] = 7;
    fm.FuseEditFM.IDedit.Text = fm.Chip.FRomBlank == 0xFFFF ? "12345678" : "1234";
    fm.Config.FFuse[1] = 0x1234;
    fm.Image.FDataChanged = true;
  }
};

struct Image {
  TRomWords Rom;
  TEepromBytes Eeprom;
  std::string Id;
  std::array<int32_t, 8> Fuse;
  bool operator==(const Image&) const = default;
};

Image Take(const TProjFm& fm) {
  return {fm.Image.FRomData, fm.Image.FEepromData, fm.FuseEditFM.IDedit.Text, fm.Config.FFuse};
}

const std::string kGoodFile = Rec("020000000500") + "\r\n:00000001FF\r\n";

}  // namespace

// A name that is no readable HEX file gives its message, with the system's
// reason, and leaves no half-loaded image; the file itself is not changed.
TEST(LoadFaults, EachBadFileIsReportedAndLeavesNoHalfImage) {
  struct Case {
    const char* Name;
    std::function<std::string(FileApp&)> Make;  // returns the name to load
    std::string Message;                        // "" when the file loads
    std::string Detail;                         // the end of the detail text
  };
  const std::string longLine = ":" + std::string(1 << 20, '0');
  const Case cases[] = {
      {"a directory",
       [](FileApp& a) {
         fs::create_directory(a.Dir.Path + "dir.hex");
         return a.Dir.Path + "dir.hex";
       },
       "File not found\r\r", "Is a directory"},
      // Opening a pipe would wait for a writer for ever.
      {"a pipe",
       [](FileApp& a) {
         mkfifo((a.Dir.Path + "pipe.hex").c_str(), 0644);
         return a.Dir.Path + "pipe.hex";
       },
       "File not found\r\r", "Not a regular file"},
      {"a folder that is a file", [](FileApp& a) { return a.Dir.Write("plain", "x") + "/a.hex"; }, "File not found\r\r",
       "Not a directory"},
      // A regular file whose reading fails, as on a failing disk.
      {"a read error", [](FileApp&) { return std::string("/proc/self/mem"); }, kLoadError,
       "/proc/self/mem: Input/output error"},
      {"empty", [](FileApp& a) { return a.Dir.Write("empty.hex", ""); }, "", ""},
      {"binary",
       [](FileApp& a) {
         std::string bytes;
         for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
         return a.Dir.Write("bin.hex", bytes);
       },
       "Error in HEX file - line 0\r\r", "Invalid line length"},
      {"a NUL in a record",
       [](FileApp& a) {
         return a.Dir.Write("nul.hex", Rec("020000000500") + "\r\n" + ":0200000005" + std::string(1, '\0') + "0F1\r\n");
       },
       "Error in HEX file - line 1\r\r", "\r\rInvalid character found in file"},
      {"a very long line", [&](FileApp& a) { return a.Dir.Write("long.hex", kGoodFile.substr(0, 21) + longLine); },
       "Error in HEX file - line 1\r\r", "\r\rInvalid line length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FileApp app;
    const std::string path = c.Make(app);
    std::string before;
    if (fs::is_regular_file(path)) before = app.Dir.Read(fs::path(path).filename());
    const bool loaded = app.LoadByDialog(path);
    EXPECT_EQ(loaded, c.Message.empty());
    if (c.Message.empty()) {
      EXPECT_TRUE(app.View.Messages.empty());
      EXPECT_EQ(app.fm.Image.FRomData, TRomWords(0x400, 16383));
      EXPECT_EQ(app.fm.Image.FHexFiles, TStringList{path});
      continue;
    }
    ASSERT_EQ(app.View.Messages.size(), 1u);
    const FakeView::Message& m = app.View.Messages[0];
    EXPECT_EQ(m.Type, mtError);
    EXPECT_EQ(m.Text.substr(0, c.Message.size()), c.Message);
    const std::string& said = m.Text.rfind("Error in HEX", 0) == 0 ? m.Text : m.Detail;
    EXPECT_TRUE(said.ends_with(c.Detail)) << said.substr(0, 200);
    if (m.Text.rfind("File not found", 0) == 0) {
      EXPECT_EQ(m.Text, "File not found\r\r" + path);
    }
    // The line quoted is cut to a size a dialog can show.
    EXPECT_LT(m.Text.size(), 200u);
    EXPECT_TRUE(app.fm.Image.FRomData.empty());
    EXPECT_TRUE(app.fm.Image.FHexFiles.empty());
    if (fs::is_regular_file(path) && path.rfind(app.Dir.Path, 0) == 0) {
      EXPECT_EQ(app.Dir.Read(fs::path(path).filename()), before);
    }
  }
}

// A file closed to us by its mode bits (root is made to meet them too).
TEST(LoadFaults, UnreadableFileIsReportedWithItsReason) {
  FileApp app;
  if (!ModeBitsApply::Work(app.Dir.Path)) GTEST_SKIP() << "permission checks cannot be made to apply here";
  const std::string path = app.Dir.Write("closed.hex", kGoodFile);
  chmod(path.c_str(), 0);
  {
    ModeBitsApply apply;
    EXPECT_FALSE(app.LoadByDialog(path));
  }
  ASSERT_EQ(app.View.Texts(), TStringList{kLoadError});
  EXPECT_EQ(app.View.Messages[0].Detail, path + ": Permission denied");
  EXPECT_TRUE(app.fm.Image.FRomData.empty());
}

// A bad file merged into changes that no file holds (an edit, a chip read)
// would empty the image with them: the save question comes first, and Cancel
// keeps everything as it was.
TEST(LoadFaults, BadMergeIntoChangedDataAsksFirst) {
  for (const TModalResult answer : {mrCancel, mrNo}) {
    SCOPED_TRACE(answer == mrCancel ? "Cancel" : "No");
    FileApp app;
    app.ChangeImage();
    app.fm.Image.FHexFiles = {app.Dir.Write("a.hex", kGoodFile)};
    const Image image = Take(app.fm);
    const std::string bad = app.Dir.Write("bad.hex", "junk\r\n");
    app.View.OnOpenFile = [&](TFileDialog& d) {
      d.FileName = bad;
      return true;
    };
    app.View.Answers = {mrOk, answer};
    app.fm.Merge1Click();
    ASSERT_EQ(app.View.Messages.size(), 2u);
    EXPECT_EQ(app.View.Messages[0].Text, "Error in HEX file - line 0\r\rjunk\r\rInvalid line length");
    EXPECT_EQ(app.View.Messages[1].Text, "Data file has changed. Do you wish to save it?");
    if (answer == mrCancel) {
      EXPECT_TRUE(Take(app.fm) == image);
      EXPECT_TRUE(app.fm.Image.FDataChanged);
      EXPECT_EQ(app.fm.Image.FHexFiles, TStringList{app.Dir.Path + "a.hex"});
    } else {
      EXPECT_TRUE(app.fm.Image.FRomData.empty());
      EXPECT_TRUE(app.fm.Image.FHexFiles.empty());
    }
  }
}

// Files are read in pieces: a line end split between two pieces is still one
// line end, and every kind of line end reads as in a text held whole.
TEST(LineReading, PiecesReadAsTheWholeText) {
  TempDir dir;
  const std::string piece(65535, 'a');
  const std::string texts[] = {piece + "\r\nb", piece + "\r\rb\r\n", piece + "a\r\nb\n\nc\rd\r\n\re", "x"};
  for (const std::string& text : texts) {
    TStringList lines;
    ASSERT_TRUE(LoadLinesFromFile(dir.Write("t.txt", text), lines));
    EXPECT_TRUE(lines == SplitLines(text)) << text.substr(65530);
  }
}

// 100 MB that are no HEX file, as one endless line or as many short ones,
// are refused at their first line without being held in memory.
TEST(LoadFaults, HugeFileIsRefusedWithoutBeingHeld) {
  constexpr size_t kSize = 100u << 20;
  struct Case {
    const char* Name;
    std::string Block;  // repeated to fill the file
    std::string Line0;  // as the message quotes it
  };
  const Case cases[] = {
      {"no line end", std::string(1 << 20, '\xA5'), std::string(64, '\xA5') + "..."},
      {"short lines", std::string(1 << 20, '\n'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FileApp app;
    {
      std::ofstream out(app.Dir.Path + "huge.hex", std::ios::binary);
      for (size_t i = 0; i < kSize / c.Block.size(); ++i) out << c.Block;
    }
    bool loaded = true;
    const size_t grown = PeakGrowth([&] { loaded = app.LoadByDialog(app.Dir.Path + "huge.hex"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(app.View.Texts(), TStringList{"Error in HEX file - line 0\r\r" + c.Line0 + "\r\rInvalid line length"});
    EXPECT_LT(grown, kSize / 10);
  }
}

// A save that cannot be completed says why, keeps the image and its changed
// mark (so the save question still guards it) and leaves the file it was to
// replace as it was, with no temporary file beside it.
TEST(SaveFaults, EachFailedSaveKeepsTheImageAndTheOldFile) {
  struct Case {
    const char* Name;
    std::function<std::string(FileApp&)> Make;  // returns the name to save as
    std::function<void(FileApp&)> WhileSaving;  // runs once the name is chosen
    const char* Reason;
    bool NeedsModeBits;
  };
  const std::string old = "old contents\r\n";
  const Case cases[] = {
      {"a full disk", [&](FileApp& a) { return a.Dir.Write("out/full.hex", old); }, nullptr, "File too large", false},
      {"a read-only folder",
       [&](FileApp& a) {
         const std::string path = a.Dir.Write("out/kept.hex", old);
         chmod((a.Dir.Path + "out").c_str(), 0555);
         return path;
       },
       nullptr, "Permission denied", true},
      {"a folder gone after the name was chosen", [](FileApp& a) { return a.Dir.Path + "out/new.hex"; },
       [](FileApp& a) { fs::remove_all(a.Dir.Path + "out"); }, "No such file or directory", false},
      {"a folder that is a file", [](FileApp& a) { return a.Dir.Write("out/plain", "x") + "/new.hex"; }, nullptr,
       "Not a directory", false},

      // Replacing it would swap a pipe or a device for a plain file.
      {"a pipe",
       [](FileApp& a) {
         mkfifo((a.Dir.Path + "out/pipe.hex").c_str(), 0644);
         return a.Dir.Path + "out/pipe.hex";
       },
       nullptr, "Not a regular file", false},
  };
  bool modeBitsWork = true;
  for (const Case& c : cases) {
    for (const bool core16 : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (core16 ? ", INHX32" : ", INHX8M"));
      FileApp app(core16);
      if (c.NeedsModeBits && !ModeBitsApply::Work(app.Dir.Path)) {
        modeBitsWork = false;
        continue;
      }
      fs::create_directory(app.Dir.Path + "out");
      const std::string path = c.Make(app);
      app.ChangeImage();
      app.fm.Image.FHexFiles = {app.Dir.Path + "earlier.hex"};
      app.fm.SetCaption();
      const Image image = Take(app.fm);
      const fs::file_type type = fs::symlink_status(path).type();
      const std::string caption = app.fm.Ctl.Caption;
      app.View.OnSaveFile = [&](TFileDialog& d) {
        d.FileName = path;
        if (c.WhileSaving) c.WhileSaving(app);
        return true;
      };
      {
        std::optional<FullDisk> full;
        std::optional<ModeBitsApply> modeBits;
        if (c.Reason == std::string("File too large")) full.emplace(100);
        if (c.NeedsModeBits) modeBits.emplace();
        app.fm.SaveButtClick();
      }
      ASSERT_EQ(app.View.Texts(), TStringList{kSaveError});
      EXPECT_EQ(app.View.Messages[0].Type, mtError);
      EXPECT_EQ(app.View.Messages[0].Detail, path + ": " + c.Reason);
      EXPECT_TRUE(Take(app.fm) == image);
      EXPECT_TRUE(app.fm.Image.FDataChanged);
      EXPECT_EQ(app.fm.Image.FHexFiles, TStringList{app.Dir.Path + "earlier.hex"});
      EXPECT_EQ(app.fm.Ctl.Caption, caption);
      EXPECT_EQ(app.fm.Settings.FRecentFiles[0], "?");
      EXPECT_EQ(fs::symlink_status(path).type(), type);
      if (fs::is_regular_file(path)) {
        EXPECT_EQ(app.Dir.Read(path.substr(app.Dir.Path.size())), old);
      }
      if (fs::is_directory(app.Dir.Path + "out")) {
        EXPECT_EQ(std::distance(fs::directory_iterator(app.Dir.Path + "out"), fs::directory_iterator()), 1);
      }

      // Load asks, the save behind Yes fails again: the load is abandoned.
      app.View.Messages.clear();
      app.View.FileDialogs.clear();
      app.View.Answers = {mrYes};
      app.View.OnSaveFile = [&](TFileDialog& d) {
        d.FileName = app.Dir.Path + "gone/x.hex";
        return true;
      };
      app.fm.LoadButtClick();
      EXPECT_EQ(app.View.Texts(), (TStringList{"Data file has changed. Do you wish to save it?", kSaveError}));
      ASSERT_EQ(app.View.FileDialogs.size(), 1u);
      EXPECT_EQ(app.View.FileDialogs[0].Title, "Save HEX File");
      EXPECT_TRUE(Take(app.fm) == image);
      chmod((app.Dir.Path + "out").c_str(), 0755);
    }
  }
  if (!modeBitsWork) GTEST_SKIP() << "read-only folder not tried: permission checks cannot be made to apply here";
}

// The settings, recent files among them, are written on close through the
// same writer: a write that fails lets the program close and keeps the old
// settings file whole (a full disk is tried with the other settings tests).
TEST(SaveFaults, SettingsThatCannotBeWrittenKeepTheOldFile) {
  struct Case {
    const char* Name;
    std::function<void(AppHarness&)> Break;
    bool NeedsModeBits;
  };
  const Case cases[] = {
      {"a read-only program folder", [](AppHarness& h) { chmod(h.Dir.Path.c_str(), 0555); }, true},
      {"a program folder gone", [](AppHarness& h) { fs::remove_all(h.Dir.Path); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    AppHarness h;
    if (c.NeedsModeBits && !ModeBitsApply::Work(h.Dir.Path)) {
      GTEST_SKIP() << "read-only folder not tried: permission checks cannot be made to apply here";
    }
    h.Dir.WriteLines("pro.dat", {"2"});
    TProjFm& fm = h.Start();
    fm.Settings.FRecentFiles[0] = h.Dir.Write("a.hex", kGoodFile);
    c.Break(h);
    {
      std::optional<ModeBitsApply> modeBits;
      if (c.NeedsModeBits) modeBits.emplace();
      EXPECT_TRUE(fm.Close());
    }
    EXPECT_TRUE(h.View.Closed);
    if (fs::exists(h.Dir.Path)) {
      EXPECT_EQ(h.Dir.Read("pro.dat"), "2\r\n");
      // pro.dat, chipinfo.cid and a.hex: no temporary file is left.
      EXPECT_EQ(std::distance(fs::directory_iterator(h.Dir.Path), fs::directory_iterator()), 3);
    } else {
      EXPECT_FALSE(fs::exists(h.Dir.Path + "pro.dat"));
    }
    chmod(h.Dir.Path.c_str(), 0700);
  }
}

// A save follows a link only where the kernel would (fs.protected_symlinks):
// another user's link in a shared sticky folder such as /tmp is refused, so
// it cannot aim the save at a file of ours; every other link still leads to
// its target, which is replaced while the link stays.
TEST(SaveFaults, LinksInSharedFoldersAreFollowedOnlyAsTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made as root";
  constexpr uid_t kOther = 4242;
  struct Case {
    const char* Name;
    mode_t FolderMode;
    uid_t FolderOwner, LinkOwner;
    bool TargetExists, Followed;
  };
  const Case cases[] = {
      {"another user's link in a shared folder", 01777, 0, kOther, true, false},
      {"another user's dangling link in a shared folder", 01777, 0, kOther, false, false},
      {"another user's link in a folder that is not sticky", 0777, 0, kOther, true, true},
      {"our own link in a shared folder", 01777, 0, 0, true, true},
      {"the folder owner's link in a shared folder", 01777, kOther, kOther, false, true},
  };
  const std::string old = "old contents\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FileApp app;
    const std::string shared = app.Dir.Path + "shared/";
    fs::create_directory(shared);
    const std::string target = app.Dir.Path + "mine.hex";
    if (c.TargetExists) app.Dir.Write("mine.hex", old);
    const std::string link = shared + "out.hex";
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
    ASSERT_EQ(chown(shared.c_str(), c.FolderOwner, c.FolderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.FolderMode), 0);
    app.ChangeImage();
    app.View.OnSaveFile = [&](TFileDialog& d) {
      d.FileName = link;
      return true;
    };
    app.fm.SaveButtClick();
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.Followed) {
      EXPECT_TRUE(app.View.Messages.empty()) << app.View.Texts()[0];
      const std::string saved = app.Dir.Read("mine.hex");
      EXPECT_NE(saved, old);
      EXPECT_EQ(saved.rfind(":10", 0), 0u) << saved.substr(0, 20);
    } else {
      ASSERT_EQ(app.View.Texts(), TStringList{kSaveError});
      EXPECT_EQ(app.View.Messages[0].Detail, link + ": a link in a shared folder made by another user; not followed");
      EXPECT_EQ(fs::exists(target), c.TargetExists);
      if (c.TargetExists) {
        EXPECT_EQ(app.Dir.Read("mine.hex"), old);
      }
      EXPECT_TRUE(app.fm.Image.FDataChanged);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
  }
}

// A name of the longest length a folder allows still saves: the temporary
// file beside it has a short name of its own.
TEST(SaveFaults, LongestNamesSave) {
  for (const size_t length : {248u, 255u}) {
    FileApp app;
    const std::string name = std::string(length - 4, 'n') + ".hex";
    app.ChangeImage();
    app.View.OnSaveFile = [&](TFileDialog& d) {
      d.FileName = app.Dir.Path + name;
      return true;
    };
    app.fm.SaveButtClick();
    EXPECT_TRUE(app.View.Messages.empty()) << length << ": " << app.View.Messages[0].Detail;
    EXPECT_TRUE(app.Dir.Exists(name)) << length;
  }
}
