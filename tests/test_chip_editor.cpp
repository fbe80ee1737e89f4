// The chip list editor and the device list.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "AppHarness.h"
#include "base/FileUtils.h"
#include "base/TextFile.h"
#include "chipdb/ChipRecord.h"
#include "data/chipdb/ChipFixtures.h"

namespace {

// A controller on a chip file, and the user's part in the editor.
struct Editor {
  // The harness owns the controller and the directory the chip file lies in. fm only borrows a
  // pointer to what Create returned, so it is valid as long as h lives and is not deleted here.
  AppHarness h;
  TProjFm* fm = nullptr;
  explicit Editor(const std::string& fileText) {
    // The chip file has to be in the directory before CheckAndLoadChipData reads it.
    h.Dir.Write("chipinfo.cid", fileText);
    fm = &h.Create();
    // A constructor cannot use a fatal ASSERT, so a failed load is recorded and the test body
    // still runs.
    EXPECT_TRUE(fm->CheckAndLoadChipData());
  }
  // Runs the command with the user doing `act` in the dialog and answering the save question.
  void Run(const std::function<void(TEditFm&)>& act, TModalResult answer = mrYes) {
    // The handler borrows act by reference, which holds because Edit1Click shows the dialog before
    // Run returns. The static_cast relies on the editor being the dialog this command opens. The
    // mrNone result shows that saving hangs on the changed flag and the answer, not on how the
    // dialog was closed.
    h.View.OnShowModal = [&](TForm& form) {
      act(static_cast<TEditFm&>(form));
      return mrNone;
    };
    // The answer is queued before the command starts, since the question comes up inside
    // Edit1Click. If nothing was changed no question is asked and the answer stays unused.
    h.View.Answers.push_back(answer);
    fm->Edit1Click();
  }
  // Selecting first is required, because a double click uses up the selection. Row 0 holds the
  // headings, so the first chip is row 1.
  static void Toggle(TEditFm& e, int row) {
    e.ChipGridSelectCell(row);
    e.ChipGridDblClick();
  }
};

// Grid rows 1, 2 and 3 are selector indexes 0, 1 and 2 as long as all three chips are included.
std::string ThreeChips() { return ChipFileText(ChipFileLines({Chip("16F84A"), Chip("16F628A"), Chip("12F675")})); }

TEST(ChipEditor, GridShowsEveryRecordWithItsIncludeFlag) {
  // The override at index 1 replaces the record's Include line. The 13-character name is there to
  // show the cut to eight characters, PIC18F45, while lower case in the name and the flag comes
  // out as capitals.
  ChipDraft longName = Chip("PIC18F4550ABC", {{1, "Include=n"}});
  Editor ed(ChipFileText(ChipFileLines({Chip("16f84a"), longName})));
  ed.Run([](TEditFm& e) {
    EXPECT_EQ(e.Caption, "Chip Editor");
    // The size must be certain before the rows are indexed; two records plus the heading row make
    // three.
    ASSERT_EQ(e.ChipGrid.size(), 3u);
    EXPECT_EQ(e.ChipGrid[0].Chip, "Chip");
    EXPECT_EQ(e.ChipGrid[0].Included, "Included");
    EXPECT_EQ(e.ChipGrid[1].Chip, "16F84A");
    EXPECT_EQ(e.ChipGrid[1].Included, "Y");
    EXPECT_EQ(e.ChipGrid[2].Chip, "PIC18F45");
    EXPECT_EQ(e.ChipGrid[2].Included, "N");
    EXPECT_EQ(e.FSelectedRow, -1);
    EXPECT_FALSE(e.FListChanged);
  });
  EXPECT_TRUE(ed.h.View.Messages.empty());  // nothing changed: no question
}

// Row 2 starts at Y. The first double click makes it N, the second finds no selection and does
// nothing, and selecting the row again lets the third make it Y. The list still counts as changed
// although the flag is back where it began.
TEST(ChipEditor, SecondDoubleClickNeedsANewSelection) {
  Editor ed(ThreeChips());
  ed.Run(
      [](TEditFm& e) {
        e.ChipGridSelectCell(2);
        e.ChipGridDblClick();
        e.ChipGridDblClick();
        EXPECT_EQ(e.ChipGrid[2].Included, "N");
        e.ChipGridSelectCell(2);
        e.ChipGridDblClick();
        EXPECT_EQ(e.ChipGrid[2].Included, "Y");
        EXPECT_TRUE(e.FListChanged);
      },
      mrNo);
}

TEST(ChipEditor, NoLeavesTheFileAndTheSelectionAlone) {
  Editor ed(ThreeChips());
  ed.fm->Ctl.ChipSelect.ItemIndex = 1;
  ed.fm->ChipSelectChange();
  // The raw text is kept so that a rewrite with equal meaning but other spelling would be noticed
  // too.
  const std::string before = ed.h.Dir.Read("chipinfo.cid");
  ed.Run([](TEditFm& e) { Editor::Toggle(e, 1); }, mrNo);
  EXPECT_EQ(ed.h.View.Texts(), TStringList{"Chip list has changed.\r\rSave changes?"});
  EXPECT_EQ(ed.h.View.Messages[0].Type, mtConfirmation);
  EXPECT_EQ(ed.h.View.Messages[0].Buttons, mbYesNo);
  EXPECT_EQ(ed.h.Dir.Read("chipinfo.cid"), before);
  EXPECT_EQ(ed.fm->Ctl.ChipSelect.ItemIndex, 1);
  EXPECT_EQ(ed.fm->Ctl.StatusLabel.Caption, "Ready");
}

TEST(ChipEditor, YesRewritesOnlyIncludeLinesAndReloads) {
  // Record 1 has blanks around its equals signs and a lower-case name. Only its Include line may
  // come back in the normal form; the name line must keep its spelling even though the grid shows
  // it in capitals.
  std::string text = ChipFileText(ChipFileLines(
      {Chip("16F84A", {{0, "Chip Name = 16f84a"}, {1, "Include = Y"}}), Chip("16F628A"), Chip("12F675")}));
  Editor ed(text);
  ed.fm->Ctl.ChipSelect.ItemIndex = 2;
  ed.fm->ChipSelectChange();
  ed.Run([](TEditFm& e) {
    EXPECT_EQ(e.ChipGrid[1].Chip, "16F84A");  // keys with blanks keep their row
    Editor::Toggle(e, 1);
  });
  TStringList lines;
  ASSERT_TRUE(LoadLinesFromFile(ed.h.Dir.Path + "chipinfo.cid", lines));
  EXPECT_EQ(lines[0], "Chip Name = 16f84a");
  EXPECT_EQ(lines[1], "INCLUDE=N");
  EXPECT_EQ(lines[2], "SocketImage=18PIN");
  // The second record starts at index 20, so 21 is its Include line, which was not toggled.
  EXPECT_EQ(lines[21], "INCLUDE=Y");
  EXPECT_EQ(ed.fm->Ctl.ChipSelect.Items, (TStringList{"16F628A", "12F675"}));
}

// A flag changed on another chip keeps the chip in use selected, under its
// new place in the list, with its image; the chip taken off the list is no
// longer selected.
TEST(ChipEditor, SavingKeepsTheSelectedChipWhileTheListOffersIt) {
  struct Case {
    const char* what;
    int toggledRow;
    int selectedAfter;
  };
  // The selected 12F675 is grid row 3 and selector index 2. Excluding row 1 takes 16F84A from the
  // front, so 12F675 moves to index 1; excluding row 3 removes the chip itself and leaves -1, no
  // selection.
  const Case cases[] = {{"another chip excluded", 1, 1}, {"the selected chip excluded", 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor ed(ThreeChips());
    TProjFm& fm = *ed.fm;
    fm.Ctl.ChipSelect.ItemIndex = 2;
    fm.ChipSelectChange();
    // The image needs at least one word before word 0 can be set. The value put there tells later
    // whether the reload kept the image or built a new one.
    fm.ResetCodeMemory(true, false);
    fm.Image.FRomData[0] = 291;
    ed.Run([&c](TEditFm& e) { Editor::Toggle(e, c.toggledRow); });
    EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, c.selectedAfter);
    // With no chip selected there is no name, image or record left to compare.
    if (c.selectedAfter == -1) continue;
    EXPECT_EQ(fm.Ctl.ChipSelect.Text(), "12F675");
    ASSERT_FALSE(fm.Image.FRomData.empty());
    EXPECT_EQ(fm.Image.FRomData[0], 291);
    EXPECT_NE(fm.Ctl.SocketPicture, "sockets");
    // Its place in the selector leads to its own record.
    EXPECT_EQ(fm.FChipInfo[static_cast<size_t>(FindRecordLine(fm.FChipInfo, 1))], "CHIPNAME=12F675");
  }
}

TEST(ChipEditor, ToggledBackStillRewritesTheFile) {
  std::string text;
  // The lines are joined with a bare line feed here, while the saved file is compared with the
  // form ChipFileText gives.
  for (const std::string& line : ChipFileLines({Chip("16F84A"), Chip("16F628A")})) text += line + "\n";
  Editor ed(text);
  ed.Run([](TEditFm& e) {
    // Two toggles bring row 2 from Y to N and back to Y, yet the change flag stays set, so the
    // question is asked and Yes writes the file.
    Editor::Toggle(e, 2);
    Editor::Toggle(e, 2);
  });
  EXPECT_EQ(ed.h.Dir.Read("chipinfo.cid"), ChipFileText(ChipFileLines({Chip("16F84A"), Chip("16F628A")})));
}

TEST(ChipEditor, TrailingBlankAfterIncludeShowsBlankAndSavesY) {
  Editor ed(ChipFileText(ChipFileLines({Chip("16F84A", {{1, "INCLUDE=Y "}})})));
  ed.Run([](TEditFm& e) {
    // The blank shown in place of Y fits a flag taken from the last character of the line. A
    // toggle turns this blank into Y, just as it does an N, and saving drops the trailing blank.
    EXPECT_EQ(e.ChipGrid[1].Included, " ");
    Editor::Toggle(e, 1);
    EXPECT_EQ(e.ChipGrid[1].Included, "Y");
  });
  TStringList lines;
  ASSERT_TRUE(LoadLinesFromFile(ed.h.Dir.Path + "chipinfo.cid", lines));
  EXPECT_EQ(lines[1], "INCLUDE=Y");
}

TEST(ChipEditor, ExcludingEveryChipEndsTheProgram) {
  Editor ed(ChipFileText(ChipFileLines({Chip("16F84A")})));
  // Saving succeeds first, then the reload finds no chip to offer. That is why the second message
  // follows the save question and the program closes.
  ed.Run([](TEditFm& e) { Editor::Toggle(e, 1); });
  EXPECT_EQ(ed.h.View.Texts(), (TStringList{"Chip list has changed.\r\rSave changes?",
                                            "Chip configuration file contains no chip information"}));
  EXPECT_TRUE(ed.h.View.Closed);
  EXPECT_TRUE(ed.fm->Ctl.ChipSelect.Items.empty());
}

TEST(ChipEditor, MissingFileEndsTheProgram) {
  Editor ed(ThreeChips());
  // The file goes away only after the controller has loaded it, so the error comes from the
  // command's own look at the file, before a dialog is shown.
  std::filesystem::remove(ed.h.Dir.Path + "chipinfo.cid");
  ed.fm->Edit1Click();
  EXPECT_EQ(ed.h.View.Texts(), TStringList{"chipinfo.cid file is missing"});
  EXPECT_EQ(ed.h.View.Messages[0].Type, mtError);
  EXPECT_TRUE(ed.h.View.ShownDialogs.empty());
  EXPECT_TRUE(ed.h.View.Closed);
}

// Every write past a few bytes fails, for root too: a full disk.
struct FullDisk {
  // The old limit and signal handler are kept here, since both belong to the whole process and
  // would otherwise affect the tests that follow.
  rlimit Old{};
  void (*OldHandler)(int) = nullptr;
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &Old);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write returns an error that the program can report.
    OldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without special rights.
    limit.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    // The limit is lifted before the handler comes back, so no write can meet the low limit while
    // the signal is deadly again.
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldHandler);
  }
};

TEST(ChipEditor, AFailedSaveSaysSoAndKeepsFileAndList) {
  Editor ed(ThreeChips());
  const std::string before = ed.h.Dir.Read("chipinfo.cid");
  {
    // The limit is set after the editor has written its chip file and ends with this block, before
    // the results are read and reported.
    FullDisk full;
    ed.Run([](TEditFm& e) { Editor::Toggle(e, 1); });
  }
  ASSERT_EQ(ed.h.View.Messages.size(), 2u);
  EXPECT_EQ(ed.h.View.Messages[1].Text, "Chip list could not be saved");
  EXPECT_EQ(ed.h.View.Messages[1].Type, mtError);
  EXPECT_FALSE(ed.h.View.Messages[1].Detail.empty());
  // The old contents must survive a failed write, so saving may not empty the original file before
  // the new text is complete.
  EXPECT_EQ(ed.h.Dir.Read("chipinfo.cid"), before);
  EXPECT_EQ(ed.fm->Ctl.ChipSelect.Items.size(), 3u);
  EXPECT_FALSE(ed.h.View.Closed);
}

TEST(DevList, WritesTheSelectorEntriesToTheWorkingDirectory) {
  Editor ed(ChipFileText(ChipFileLines({Chip("16F84A"), Chip("PIC18F4550")})));
  // The list goes to the working directory, which is shared by the whole process. The test moves
  // into the temporary directory and returns before that directory is cleaned up.
  const std::string old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(ed.h.Dir.Path));
  ed.fm->DevList1Click();
  SetCurrentDir(old);
  // Names appear as the selector shows them, cut to eight characters, and each line ends in CR LF,
  // the last one included.
  EXPECT_EQ(ed.h.Dir.Read("devlist.txt"), "16F84A\r\nPIC18F45\r\n");
  EXPECT_TRUE(ed.h.View.Messages.empty());
}

}  // namespace
