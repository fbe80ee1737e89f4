// The controller's operations as the command line calls them: parameters in,
// questions through their identities, the outcome left behind, no dialog.
#include <gtest/gtest.h>

#include <functional>

#include "SimBoardRig.h"
#include "base/FileUtils.h"
#include "protocol/WireProtocol.h"

namespace {

// Sent takes a string, and a char does not convert to one, so a command code is wrapped as a
// string of length one.
std::string Cmd(char c) { return std::string(1, c); }

const std::string kEraseQuestion = "This will totally erase the chip.\r\rDo you wish to continue?";
const std::string kPortInactive = "COM port innactive, cannot execute selected function.";

// The chip file must be in use before Start, and the chip is picked after it. The dialog handlers
// still answer cancel or false after recording the failure, so an operation that shows a dialog
// ends instead of going on.
struct OperationRig : SimBoardRig {
  explicit OperationRig(const std::string& chip) {
    UseShippedChipFile();
    Start();
    // An ASSERT macro returns from its function, which a constructor does not allow, so this check
    // is an EXPECT.
    EXPECT_TRUE(SelectChip(chip)) << chip;
    // An operation needs no dialog: one shown would be a fault.
    H.View.OnShowModal = [](TForm&) {
      ADD_FAILURE() << "an operation showed a dialog";
      return mrCancel;
    };
    H.View.OnSaveFile = [](TFileDialog&) {
      ADD_FAILURE() << "an operation showed a file dialog";
      return false;
    };
  }
};

}  // namespace

TEST(Operations, BlankCheckAndEraseStartWithoutTheDialog) {
  struct Case {
    const char* name;
    const char* chip;
    std::function<bool(TProjFm&)> run;
    std::deque<TModalResult> answers;
    bool started;
    char sent;  // 0: nothing reaches the board
    TOutcomeKind kind;
    bool askedToErase;
  };
  const Case cases[] = {
      {"blank check",
       "12F675",
       [](TProjFm& f) { return f.BlankCheck(); },
       {},
       true,
       pcRomBlank,
       TOutcomeKind::NotBlank,
       false},
      {"erase", "12F675", [](TProjFm& f) { return f.Erase(); }, {mrYes}, true, pcErase, TOutcomeKind::Completed, true},
      {"erase declined", "12F675", [](TProjFm& f) { return f.Erase(); }, {mrNo}, false, 0, TOutcomeKind::None, true},
      {"erase of a one-time chip",
       "12C508",
       [](TProjFm& f) { return f.Erase(); },
       {},
       false,
       0,
       TOutcomeKind::Unsupported,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OperationRig rig(c.chip);
    // Start has already exchanged commands with the board. Clearing them leaves only what the
    // operation itself sends.
    rig.Board([](TSimBoard& b) { b.Commands.clear(); });
    rig.H.View.Answers = c.answers;
    // The return value tells only that the operation started. A blank check that starts still ends
    // as NotBlank, which is known after Settle.
    EXPECT_EQ(c.run(*rig.Fm), c.started);
    rig.Settle();
    EXPECT_EQ(rig.H.View.Shown(kEraseQuestion), c.askedToErase);
    if (c.sent)
      EXPECT_TRUE(rig.Sent(Cmd(c.sent)));
    else
      EXPECT_TRUE(rig.Commands().empty());
    // The other command must not have gone out: erase for the blank check, blank check for the
    // erase cases and for those that send nothing.
    EXPECT_FALSE(rig.Sent(Cmd(c.sent == pcRomBlank ? pcErase : pcRomBlank)));
    EXPECT_EQ(rig.Fm->LastOutcome().Kind, c.kind);
  }
}

TEST(Operations, SaveImageWritesTheNamedFileWithoutADialog) {
  OperationRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  // With no image yet the save is refused, and no file is left behind, not even under the name
  // with the extension.
  EXPECT_FALSE(fm.SaveImage(rig.H.Dir.Path + "empty"));
  EXPECT_TRUE(rig.H.View.Shown("Nothing to save"));
  EXPECT_FALSE(FileExists(rig.H.Dir.Path + "empty.hex"));

  ASSERT_TRUE(fm.Read());
  rig.Settle();
  // The read marks the image as changed. Without that the last check of this test would prove
  // nothing about the save.
  ASSERT_TRUE(fm.Image.FDataChanged);
  EXPECT_TRUE(fm.SaveImage(rig.H.Dir.Path + "chip"));
  // The name gets the extension the window's save adds.
  EXPECT_TRUE(FileExists(rig.H.Dir.Path + "chip.hex"));
  EXPECT_EQ(fm.Image.FHexFiles, TStringList{rig.H.Dir.Path + "chip.hex"});
  EXPECT_FALSE(fm.Image.FDataChanged);
}

TEST(Operations, FailureShownIsTheFirstErrorOfTheLastOperation) {
  OperationRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  ASSERT_TRUE(fm.Read());
  rig.Settle();
  EXPECT_EQ(fm.LastOutcome().Kind, TOutcomeKind::Completed);
  EXPECT_EQ(fm.FailureShown(), "");

  // Flipping one bit of word 0 makes the image just read differ from the chip at the first
  // address.
  rig.Board([](TSimBoard& b) { b.Chip.Rom[0] ^= 1; });
  ASSERT_TRUE(fm.Verify());
  rig.Settle();
  EXPECT_EQ(fm.LastOutcome().Kind, TOutcomeKind::Difference);
  // rfind with position 0 can match only at the start, so this tests a prefix. The rest of the
  // message is left open.
  EXPECT_EQ(fm.FailureShown().rfind("ROM error at 0x0000", 0), 0u) << fm.FailureShown();

  // The next operation forgets it: only the first error of one is kept.
  fm.Serial1.SetActive(false);
  // Nothing starts on a closed port, so the outcome is there without Settle.
  EXPECT_FALSE(fm.Verify());
  EXPECT_EQ(fm.FailureShown(), kPortInactive);
  EXPECT_EQ(fm.LastOutcome().Kind, TOutcomeKind::NoBoard);
}

TEST(Operations, FailureShownIsTheFirstOfSeveralErrors) {
  OperationRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
  ASSERT_TRUE(fm.Read());
  // A silent board ends the read only through time-outs, so time is moved on by ticks.
  rig.Ticks(40);
  ASSERT_GE(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(fm.FailureShown(), rig.H.View.Messages.front().Text);
  EXPECT_EQ(fm.FailureShown().rfind("The board is not responding", 0), 0u) << fm.FailureShown();
}

TEST(Operations, ChipSelectedByNameAsTheListWritesIt) {
  OperationRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  EXPECT_TRUE(fm.SelectChip("PIC16F628A"));
  EXPECT_EQ(fm.SelectedChipName(), "16F628A");
  EXPECT_FALSE(fm.SelectChip("16F9999"));
  EXPECT_EQ(fm.SelectedChipName(), "16F628A");
}

TEST(Operations, BoardConnectedAfterTheGreetingOnly) {
  SimBoardRig rig;
  rig.Start();
  EXPECT_TRUE(rig.Fm->BoardConnected());
  // The fault comes before the reset, so the new greeting gets no answer.
  rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
  rig.Fm->Engine.ResetProgrammer();
  rig.Ticks(20);
  EXPECT_FALSE(rig.Fm->BoardConnected());
  EXPECT_EQ(rig.Fm->LastOutcome().Kind, TOutcomeKind::NoBoard);
}
