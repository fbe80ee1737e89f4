// Reloading the file set (Refresh, EEPROM Override, Auto Update at Program)
// when a file on disk is caught half written or emptied, and a board whose
// greetings keep naming another board type.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "SimBoardRig.h"
#include "image/HexWriter.h"
#include "protocol/WireProtocol.h"

namespace {

std::string Rec(const std::string& body) { return ":" + body + CheckSum(body); }

// A file whose first ROM word is value.
TStringList OneWord(int value) {
  char body[16];
  std::snprintf(body, sizeof body, "02000000%02X%02X", value & 0xFF, value >> 8);
  return {Rec(body), ":00000001FF"};
}

// What a build writing the file has put on disk so far.
const char kHalfWritten[] = ":020000000528";

const char* const kNotReloaded = "The files were not reloaded.\r\rThe data shown is kept.";

// The controller with 16F84A selected, A.HEX loaded and B.HEX merged.
struct ReloadApp : AppHarness {
  TProjFm* fm = nullptr;
  std::string A, B;
  ReloadApp() {
    Dir.WriteLines("pro.dat", {"1", "1", "0", "16F84A", "F", "1", "T", "F", "1", "F", "F", "none", "?", "?", "?", "?"});
    fm = &Start();
    A = Dir.WriteLines("A.HEX", OneWord(1));
    B = Dir.WriteLines("B.HEX", OneWord(2));
    fm->Image.FHexFiles = {A, B};
    fm->LoadMultipleHexFiles();
    fm->Image.FRomData[5] = 7;  // an image no file holds on its own
    View.Messages.clear();
  }
  int Word(size_t i) const { return fm->Image.FRomData.empty() ? -1 : fm->Image.FRomData[i]; }
};

}  // namespace

// A file of the set caught half written: the line error, then the image and
// the names stay and the user is told; Refresh is not silent the next time.
TEST(Reload, AFileHalfWrittenKeepsTheImageAndTheNames) {
  ReloadApp app;
  TProjFm& fm = *app.fm;
  fm.Image.FDataChanged = false;
  const std::string caption = fm.Ctl.Caption;
  app.Dir.Write("B.HEX", kHalfWritten);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    app.View.Messages.clear();
    fm.Refresh1Click();
    ASSERT_EQ(app.View.Messages.size(), 2u);
    EXPECT_EQ(app.View.Messages[0].Text.rfind("Error in HEX file", 0), 0u) << app.View.Messages[0].Text;
    EXPECT_EQ(app.View.Messages[1].Text, kNotReloaded);
    EXPECT_EQ(app.Word(5), 7);
    EXPECT_EQ(fm.Image.FHexFiles, (TStringList{app.A, app.B}));
    EXPECT_EQ(fm.Ctl.Caption, caption);
    EXPECT_FALSE(fm.FCodeLines.empty());
  }
  // Written out, the same command reloads it.
  app.Dir.WriteLines("B.HEX", OneWord(2));
  app.Dir.WriteLines("A.HEX", OneWord(0x11));
  app.View.Messages.clear();
  fm.Refresh1Click();
  EXPECT_TRUE(app.View.Messages.empty());
  EXPECT_EQ(app.Word(0), 0x11);
  EXPECT_EQ(app.Word(5), 0x3FFF);
}

// EEPROM Override reloads the files under the new setting; when nothing was
// reloaded the tick goes back, so it matches the image shown.
TEST(Reload, EepromOverrideTickFollowsWhatWasReloaded) {
  struct Case {
    const char* What;
    std::deque<TModalResult> Answers;
    bool HalfWritten;
    bool Reloaded;
  };
  const Case cases[] = {
      {"Cancel at the save question", {mrCancel}, false, false},
      {"a file that fails to load", {mrNo}, true, false},
      {"No at the save question", {mrNo}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ReloadApp app;
    TProjFm& fm = *app.fm;
    fm.Image.FDataChanged = true;
    if (c.HalfWritten) app.Dir.Write("A.HEX", kHalfWritten);
    app.View.Answers = c.Answers;
    fm.EepLineModeClick();
    EXPECT_EQ(fm.Ctl.EepLineMode.Checked, c.Reloaded);
    EXPECT_EQ(app.Word(5), c.Reloaded ? 0x3FFF : 7);
  }
}

// Unattended with Auto Update, the file is read again at Program: emptied
// since start-up (a build that failed meanwhile), it is refused as it would
// have been at start-up, and no chip is programmed.
TEST(Reload, CommandLineRunRefusesAFileEmptiedSinceStartUp) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  rig.Board([](TSimBoard& b) { b.Chip.ChipId = 0x0560; });
  rig.H.Dir.WriteLines("pro.dat",
                       {"1", "-1", "0", "none", "T", "1", "T", "F", "1", "F", "F", "none", "?", "?", "?", "?"});
  // A word and the configuration word, so no fuse question comes.
  const std::string hex = rig.H.Dir.WriteLines("FW.HEX", {OneWord(0x2805)[0], ":02400E00F23F7F", ":00000001FF"});
  TProjFm& fm = rig.H.Create({hex, "16F84A", "/F", "/Q", "1"});
  fm.FSimulatedBoard = rig.Sim;
  rig.Fm = &fm;
  rig.H.Platform.Advance(100);  // start-up: the file loads, the board is reset
  ASSERT_TRUE(fm.Ctl.AutoUpdateFiles1.Checked);
  ASSERT_FALSE(fm.FClosed);
  rig.H.Dir.Write("FW.HEX", "");
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Shown("Cannot program: the HEX file [ " + hex + " ] holds no data"))
      << ::testing::PrintToString(rig.H.View.Texts());
  EXPECT_TRUE(fm.FClosed);
  EXPECT_EQ(fm.ExitStatus(), 1);
  for (const std::string& command : rig.Commands()) EXPECT_NE(command.substr(0, 1), std::string(1, pcProgramRom));
}

// A board greeting as two board types by turns: the program follows it a few
// times, then stops and says what to do. A reset or a model the user chooses
// starts the count again.
TEST(BoardMatching, AGreetingThatKeepsChangingTypeIsFollowedOnlyAFewTimes) {
  SimBoardRig rig;
  TProjFm& fm = rig.Start();
  ASSERT_EQ(fm.Engine.BoardType(), 1);
  rig.Board([](TSimBoard& b) { b.Faults.AlternateGreeting = 2; });
  const auto matches = [&] {
    int n = 0;
    for (const std::string& text : rig.H.View.Texts()) n += text.find("Will attempt to match") != std::string::npos;
    return n;
  };
  const std::string stopped =
      "The board greeted as another board type 3 times in a row; matching has stopped.\r\rCheck the board and its "
      "connection, then choose its model in the Programmer menu or reset the programmer.";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    rig.H.View.Messages.clear();
    if (round == 0)
      fm.Reset1Click();
    else
      fm.ProgrammerModelClick(1);
    rig.Settle();
    rig.Ticks(3);
    EXPECT_EQ(matches(), 4);  // the fourth greeting of another type is not followed
    ASSERT_FALSE(rig.H.View.Messages.empty());
    EXPECT_EQ(rig.H.View.Messages.back().Text, stopped);
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Board type keeps changing");
  }
}
