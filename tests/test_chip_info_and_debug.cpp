// Chip information and the calibration read (the handshake alone), and the
// debug vector of 18F chips, against the simulated board.
#include <gtest/gtest.h>

#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

using namespace std::string_literals;

namespace {

// The board records its commands as strings, while the protocol constants are single characters.
std::string Cmd(char c) { return std::string(1, c); }

// The fields go by position: the fourth, 6, is the core type and the last, 0x0F40, is the chip ID
// without its revision.
const TestChip k16F628A{"16F628A", 0x800, 0x80, 6, 0x3FFF, 0x0F40};

// The last commands the board took.
std::vector<std::string> Tail(SimBoardRig& rig, size_t n) {
  const std::vector<std::string> all = rig.Commands();
  // The count is capped at the list's size, so asking for more commands than were sent gives all
  // of them instead of reaching before the start.
  return {all.end() - static_cast<long>(std::min(n, all.size())), all.end()};
}

struct ChipRig : SimBoardRig {
  explicit ChipRig(const TestChip& chip, int chipIdWord) {
    Start();
    Select(chip);
    // This is the word the simulated chip reports, revision bits included. It may differ from the
    // selected chip's ID, which is how the tests put another chip in the socket.
    Board([&](TSimBoard& b) { b.Chip.ChipId = static_cast<uint16_t>(chipIdWord); });
    // The timer's state is noted while the message is up, because after the operation it could no
    // longer be told whether polling had stopped first. The handler keeps this, so the rig must
    // stay where it was built.
    H.View.OnMessage = [this](const FakeView::Message&) { TimerOnAtMessage.push_back(Fm->Timer1.Enabled()); };
  }
  std::vector<bool> TimerOnAtMessage;
};

// An 18F452 of the shipped chip list in the socket, its ID matching.
struct DebugRig : SimBoardRig {
  DebugRig() {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip("18F452"));
    // The ID comes from the selected chip, so this must follow SelectChip. The added low bits are
    // a revision and do not disturb the match, so the handshake asks no question about a different
    // chip.
    Board([this](TSimBoard& b) { b.Chip.ChipId = static_cast<uint16_t>(Fm->Chip.FChipId | 0x03); });
    H.View.OnMessage = [this](const FakeView::Message&) {
      StatusAtMessage.push_back(Fm->Ctl.StatusLabel.Caption);
      TimerOnAtMessage.push_back(Fm->Timer1.Enabled());
    };
  }
  // The dialog closes with result after the user typed address.
  void UserTypes(const std::string& address, TModalResult result) {
    // Both values are captured by copy, since the dialog opens long after this function has
    // returned.
    H.View.OnShowModal = [address, result](TForm& form) {
      // The checked cast turns an unexpected dialog into a test failure instead of a write into
      // the wrong type.
      auto* debug = dynamic_cast<TDebugFm*>(&form);
      EXPECT_NE(debug, nullptr);
      if (debug) debug->DbEdit.Text = address;
      return result;
    };
  }
  std::array<uint8_t, 4> Vector() {
    // The board's state is read through Look, and the bytes are returned as a copy.
    return Sim->Look([](const TSimBoard& b) { return b.Chip.DebugVector; });
  }
  // This is the normal end of an operation: voltages off comes before quit, and then the engine is
  // idle and the timer stopped. It looks at the last two commands, so it belongs after Settle.
  void ExpectEndedThroughQuit() {
    EXPECT_EQ(Tail(*this, 2), (std::vector<std::string>{Cmd(pcVoltagesOff), Cmd(pcQuit)}));
    EXPECT_EQ(Fm->Engine.Step(), TStep::Idle);
    EXPECT_EQ(Fm->Ctl.StatusLabel.Caption, "Ready");
    EXPECT_FALSE(Fm->Timer1.Enabled());
  }
  std::vector<std::string> StatusAtMessage;
  std::vector<bool> TimerOnAtMessage;
};

// The chip name in the text is fixed, so this fits only a rig with the 18F452 selected. The
// display argument is the four-byte text the dialog builds.
std::string WriteQuestion(const std::string& display) {
  return "Code to be programmed into debug vector...\r\r" + display +
         "\r\rTo program the DEBUG vector, the DEBUG option must have\r"
         "been enabled in the fuses when the 18F452 chip was programmed.\r"
         "The DEBUG location must be blank.\rCode protection must be disabled.\r\rProceed...";
}

}  // namespace

TEST(ChipInformation, ShowsRevisionAndDeviceIdAndReadsNothingElse) {
  // The low bits of the ID word hold the revision. 0F47 splits into version 7 and chip ID 0F40,
  // which matches the selected chip, so no question comes first.
  ChipRig rig(k16F628A, 0x0F47);
  TProjFm& fm = *rig.Fm;
  fm.ReadChipID1Click();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"[16F628A]   Version 7\r\rChip ID = 0F40"});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
  EXPECT_EQ(rig.TimerOnAtMessage, std::vector<bool>{false});
  // The handshake alone: configuration read, then straight to quit.
  EXPECT_EQ(Tail(rig, 3), (std::vector<std::string>{Cmd(pcReadConfig), Cmd(pcVoltagesOff), Cmd(pcQuit)}));
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  // The request must be cleared at the end, as it marks an operation that stops after the
  // handshake.
  EXPECT_FALSE(fm.Engine.ChipInfoRequest());
  EXPECT_TRUE(fm.Image.FRomData.empty());
}

TEST(ChipInformation, AnotherChipIsShownWhenTheUserContinues) {
  // 1063 splits into version 3 and ID 1060, which is not the 0F40 of the selected chip. The first
  // message asks about that, and after Yes the second shows the ID that was read beside the name
  // that was selected.
  ChipRig rig(k16F628A, 0x1063);
  rig.H.View.Answers = {mrYes};
  rig.Fm->ReadChipID1Click();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts().size(), 2u);
  EXPECT_EQ(rig.H.View.Texts()[1], "[16F628A]   Version 3\r\rChip ID = 1060");
  EXPECT_EQ(rig.Fm->Ctl.StatusLabel.Caption, "Ready");
}

TEST(ChipInformation, TheSimulatedSocketsChipHasARevision) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  TProjFm& fm = rig.Start();
  // The flag is set before SelectChip, because the simulated chip takes its ID from the selection
  // at that moment.
  fm.FSimFollowsSelection = true;  // as on a "sim" port the user opened
  ASSERT_TRUE(rig.SelectChip("16F84A"));
  fm.ReadChipID1Click();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"[16F84A]   Version 2\r\rChip ID = 0560"});
}

TEST(ChipInformation, RefusedForChipsWithoutAnId) {
  struct Case {
    int CoreType, ChipId;
  };
  // Either reason is enough for the refusal: core type 4 even with a usable ID, or an ID of FFFF
  // even with core type 6.
  for (const Case& c : {Case{4, 0x0F40}, Case{4, 0xFFFF}, Case{6, 0xFFFF}}) {
    SCOPED_TRACE(c.CoreType);
    ChipRig rig({"NOID", 0x200, 0, c.CoreType, 0x0FFF, c.ChipId}, 0x0F47);
    // The count is taken after the rig has started, so an equal count later shows that the refusal
    // sent nothing to the board.
    const size_t before = rig.Commands().size();
    rig.Fm->ReadChipID1Click();
    rig.Settle();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Chip ID is not supported for this device."});
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(rig.Commands().size(), before);
    EXPECT_EQ(rig.Fm->Engine.Step(), TStep::Idle);
  }
}

TEST(ChipInformation, CalibrationReadFillsTheOscalDialogSilently) {
  struct Case {
    uint16_t Word1;
    const char* Bandgap;
  };
  // The top two bits of the configuration word are the bandgap bits. 2FF4 begins with hex 2,
  // binary 10, and 1FF4 and 0FF4 give 01 and 00 the same way.
  for (const Case& c : {Case{0x2FF4, "10"}, Case{0x1FF4, "01"}, Case{0x0FF4, "00"}}) {
    ChipRig rig({"12F675", 0x400, 0x80, 6, 0x3FFF, 0x0FC0, 1, 3}, 0x0FC2);
    rig.Board([&](TSimBoard& b) {
      b.Chip.Rom.assign(0x400, 0x3FFF);
      // The calibration value sits in the last program word. 3448 is a RETLW instruction whose low
      // byte, 48, is what the dialog must show.
      b.Chip.Rom.back() = 0x3448;
      b.Chip.Config[0] = c.Word1;
    });
    TProjFm& fm = *rig.Fm;
    fm.OscCalReadButtClick();  // the dialog's Read, as the user presses it
    rig.Settle();
    EXPECT_TRUE(rig.H.View.Messages.empty());
    EXPECT_EQ(fm.OscCalFm.OscEdit.Text, "48");
    EXPECT_EQ(fm.OscCalFm.BGedit.Text, c.Bandgap);
    EXPECT_EQ(Tail(rig, 2), (std::vector<std::string>{Cmd(pcVoltagesOff), Cmd(pcQuit)}));
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  }
}

TEST(DebugVector, TheAddressBecomesAJumpToItsWord) {
  struct Case {
    std::string Typed, Address;
    std::array<uint8_t, 3> Bytes;
    std::string Display;
  };
  // The typed hex number is a byte address and is halved to a word address, so 0200 becomes 0100
  // and is stored as 01 00. An odd address loses its lowest bit: 0003 gives word 1 and FFFF gives
  // 7FFF. Short input is filled with zeros on the left, and an empty field counts as 0000.
  for (const Case& c : {Case{"0003", "0003", {0xF0, 0x00, 0x01}, "0x EF F0 00 01"},
                        Case{"3", "0003", {0xF0, 0x00, 0x01}, "0x EF F0 00 01"},
                        Case{"0200", "0200", {0xF0, 0x01, 0x00}, "0x EF F0 01 00"},
                        Case{"FFFF", "FFFF", {0xF0, 0x7F, 0xFF}, "0x EF F0 7F FF"},
                        Case{"", "0000", {0xF0, 0x00, 0x00}, "0x EF F0 00 00"}}) {
    SCOPED_TRACE(c.Typed);
    TDebugFm form;
    form.DbEdit.Text = c.Typed;
    // Closing the form is the step that fills in the address and works out both the bytes and the
    // display text. Vector holds three bytes; the leading EF appears only in the display.
    form.FormClose();
    EXPECT_EQ(form.DbEdit.Text, c.Address);
    EXPECT_EQ(form.Vector, c.Bytes);
    EXPECT_EQ(form.DisplayText, c.Display);
  }
}

TEST(DebugVector, TheAddressFieldTakesHexDigitsOnly) {
  TDebugFm form;
  EXPECT_EQ(form.Caption, "DEBUG Vector");
  EXPECT_EQ(form.Label1.Caption, "GOTO 0x");
  EXPECT_EQ(form.DbEdit.Text, "0000");
  EXPECT_EQ(form.DbEdit.MaxLength, 4);
  const std::string typed = "0aF9\b\rgG x-";
  // Each character stands for the one at the same place in typed: hex letters become capitals,
  // backspace and return pass, and a refused key turns into NUL. The s suffix is needed because a
  // plain literal would end at the first NUL.
  const std::string kept = "0AF9\b\r\0\0\0\0\0"s;
  for (size_t i = 0; i < typed.size(); ++i) {
    // The handler changes the key through a reference, so it gets a copy of the character.
    char key = typed[i];
    form.DbEditKeyPress(key);
    EXPECT_EQ(key, kept[i]) << i;
  }
}

TEST(DebugVector, WriteAsksThenProgramsTheJump) {
  DebugRig rig;
  TProjFm& fm = *rig.Fm;
  // Three digits are typed on purpose: the field must read 0200 afterwards, and the jump goes to
  // word 0100.
  rig.UserTypes("200", mrOk);
  fm.WriteDebugClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts(),
            (std::vector<std::string>{WriteQuestion("0x EF F0 01 00"), "QBasic Vector programmed"}));
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNo);
  EXPECT_EQ(rig.H.View.Messages[1].Type, mtInformation);
  // The status is taken while the result message is up, since it goes back to Ready once the
  // operation has ended.
  EXPECT_EQ(rig.StatusAtMessage[1], "QBasic vector write result...");
  EXPECT_FALSE(rig.TimerOnAtMessage[1]);
  EXPECT_EQ(fm.DebugFm.DbEdit.Text, "0200");
  EXPECT_EQ(rig.Vector(), (std::array<uint8_t, 4>{0xEF, 0xF0, 0x01, 0x00}));
  EXPECT_TRUE(rig.Sent(Cmd(pcWriteDebug)));
  rig.ExpectEndedThroughQuit();
}

TEST(DebugVector, ABoardThatCannotWriteIsReportedAndTheOperationEndsNormally) {
  DebugRig rig;
  // The simulated board gives this reply in place of its own. N is a proper answer meaning not
  // programmed, so the operation still ends through quit.
  rig.Board([](TSimBoard& b) { b.Faults.Replies[Cmd(pcWriteDebug)] = "N"; });
  rig.UserTypes("0003", mrOk);
  rig.Fm->WriteDebugClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts().size(), 2u);
  EXPECT_EQ(rig.H.View.Texts()[1], "ERROR: QBasic Vector not programmed");
  EXPECT_EQ(rig.H.View.Messages[1].Type, mtError);
  EXPECT_FALSE(rig.TimerOnAtMessage[1]);
  rig.ExpectEndedThroughQuit();
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});  // no reset
}

TEST(DebugVector, AnyOtherAnswerToTheWriteIsADataError) {
  DebugRig rig;
  // A reply that is neither success nor N cannot be understood, so it leads to the data error and
  // a reset instead of the normal end.
  rig.Board([](TSimBoard& b) { b.Faults.Replies[Cmd(pcWriteDebug)] = "?"; });
  rig.UserTypes("0003", mrOk);
  rig.Fm->WriteDebugClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts().size(), 2u);
  EXPECT_EQ(rig.H.View.Texts()[1], "Received data error.\r\rAbout to apply reset...");
}

TEST(DebugVector, NothingIsSentWhenTheUserDeclines) {
  // The user can back out at two points. Cancel in the dialog brings up no question and leaves the
  // queued No unused; OK brings up the question, which is then answered No.
  for (TModalResult dialog : {mrCancel, mrOk}) {
    DebugRig rig;
    rig.UserTypes("12", dialog);
    rig.H.View.Answers = {mrNo};
    const size_t before = rig.Commands().size();
    rig.Fm->WriteDebugClick();
    rig.Settle();
    EXPECT_EQ(rig.H.View.Messages.size(), dialog == mrOk ? 1u : 0u);
    EXPECT_EQ(rig.Commands().size(), before);
    EXPECT_EQ(rig.Fm->Engine.Step(), TStep::Idle);
    // The dialog computed its vector on closing, whatever closed it.
    EXPECT_EQ(rig.Fm->DebugFm.DbEdit.Text, "0012");
    // Hex 12 halved is word 9, so the last two bytes are 00 09.
    EXPECT_EQ(rig.Fm->DebugFm.DisplayText, "0x EF F0 00 09");
  }
}

TEST(DebugVector, ReadShowsTheFourBytes) {
  DebugRig rig;
  // The bytes are put straight into the simulated chip, so the read is tested without relying on a
  // write before it.
  rig.Board([](TSimBoard& b) { b.Chip.DebugVector = {0xEF, 0xF0, 0x00, 0x01}; });
  rig.Fm->ReadDebugClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Debug Vector\r\r0x EF F0 00 01"});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
  EXPECT_EQ(rig.StatusAtMessage[0], "QBasic vector read result...");
  EXPECT_FALSE(rig.TimerOnAtMessage[0]);
  EXPECT_TRUE(rig.Sent(Cmd(pcReadDebug)));
  rig.ExpectEndedThroughQuit();
}

TEST(DebugVector, MenuItemsServeEighteenFChipsOnly) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  rig.Start();
  // The order alternates between 18F and other chips, so the items must be switched off and on
  // again rather than set once. A four-digit 18F name is included as well.
  for (const char* name : {"18F452", "16F84A", "18F4520", "12C508"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(rig.SelectChip(name));
    const bool expected = std::string(name).rfind("18F", 0) == 0;
    EXPECT_EQ(rig.Fm->Ctl.ReadDebug.Enabled, expected);
    EXPECT_EQ(rig.Fm->Ctl.WriteDebug.Enabled, expected);
  }
}
