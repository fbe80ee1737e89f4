// The step machine against the simulated board: greeting and model matching,
// the handshake, the watchdog and its probe, data errors, the protocol query.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "SimBoardRig.h"
#include "app/TEraseFm.h"
#include "base/BoardModels.h"
#include "protocol/WireProtocol.h"

namespace {

// Drives the form and its protocol engine against a simulated programmer board, checking what the
// user sees, what goes over the line and at which step the engine ends. A typical test starts a
// rig, whose board is reset and greets, then sets faults, presses a button and lets the queued
// notifications run with Settle. Ticks moves the simulated time in steps of 100 ms, so the
// watchdog's limit of 14 ticks can be checked exactly. Platform.Delays records the waits, so its
// length tells how many resets, or waits before programming, took place.
const TestChip k16F84A{"16F84A", 0x400, 0x40, 6, 0x3FFF, 0x0560};

// Builds the string from a count and a character, so the result is one byte long for whatever
// command code is given. The fault tables and the command log are keyed by such strings.
std::string Cmd(char c) { return std::string(1, c); }

// pro.dat naming another board type (line 6) than the default.
void WriteProDatWithBoardType(AppHarness& h, int type) {
  h.Dir.Write("pro.dat", "1\r\n0\r\n-1\r\n\r\nT\r\n" + std::to_string(type) +
                             "\r\nT\r\nF\r\n1\r\nF\r\nF\r\nnone\r\n?\r\n?\r\n?\r\n?\r\n");
}

// Started, with a 16F84A selected and in the socket; change adds faults.
TProjFm& StartWith16F84A(SimBoardRig& rig, const std::function<void(TSimBoard&)>& change = nullptr) {
  // The start comes before the faults: the board resets and greets normally, and a fault set by
  // change first shows in the operation the test begins. The returned form belongs to the rig and
  // is valid no longer than it.
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  rig.Board([&](TSimBoard& b) {
    // The same ID as in k16F84A, so the handshake passes without the question about an
    // unrecognised processor. change runs after this line and can therefore replace the ID.
    b.Chip.ChipId = 0x0560;
    if (change) change(b);
  });
  return fm;
}

// This and ControlsLocked are not opposites: with some controls on and others off both return
// false, so a partial lock fails whichever of the two a test expects.
bool ControlsEnabled(const TProjFm& fm) {
  const TMainControls& c = fm.Ctl;
  return c.ButtonPanelEnabled && c.ChipSelect.Enabled && c.File1.Enabled && c.Programmer1.Enabled &&
         c.Options1.Enabled && c.Help1.Enabled;
}

bool ControlsLocked(const TProjFm& fm) {
  const TMainControls& c = fm.Ctl;
  return !c.ButtonPanelEnabled && !c.ChipSelect.Enabled && !c.File1.Enabled && !c.Programmer1.Enabled &&
         !c.Options1.Enabled && !c.Help1.Enabled;
}

}  // namespace

// The default model is type 1, so a type 1 board matches without any pro.dat. One greeting then
// sets the status, stops the timer and unlocks the controls.
TEST(BoardMatching, StartUpResetsTheBoardAndItsGreetingConnects) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(ControlsEnabled(fm));
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});  // the reset pulse
  // Nothing more happens while idle.
  rig.Ticks(30);
  EXPECT_TRUE(rig.H.View.Messages.empty());
}

TEST(BoardMatching, AGreetingOfAnotherTypeSwitchesTheModelAndResetsAgain) {
  SimBoardRig rig(3);
  WriteProDatWithBoardType(rig.H, 0);
  // The stored type is 0 but the board greets as 3. The first reset reveals the difference, the
  // model is switched, and a second reset has to bring a greeting that matches, hence two waits of
  // 1000 ms below.
  TProjFm& fm = rig.Start();
  ASSERT_EQ(
      rig.H.View.Texts(),
      std::vector<std::string>{"Program mode = Vorna, connected board = Dravik.\r\rWill attempt to match the board"});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
  EXPECT_EQ(fm.Engine.BoardType(), 3);
  EXPECT_TRUE(fm.Ctl.ModelItems[3].Checked);
  EXPECT_FALSE(fm.Ctl.ModelItems[0].Checked);
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the
  // caption starts with this text. The rest of the caption is left unchecked.
  EXPECT_EQ(fm.Ctl.Caption.rfind("Quenzil. Re.1.30 ", 0), 0u);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Dravik board connected");
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
}

// A type outside the model list cannot be switched to, so the greeting ends the wait for the board
// without a message and without a second attempt to match.
TEST(BoardMatching, AGreetingOfAnUnknownTypeIsDroppedSilently) {
  SimBoardRig rig(7);
  // No model has type 7, so the port is named plainly; the board is the rig's.
  rig.H.Platform.Env["QUENZIL_COM1"] = "sim";
  TProjFm& fm = rig.Start();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(ControlsEnabled(fm));
  // Twenty ticks are more than the watchdog's 14, so a timer left running would have produced a
  // probe or a failure message by now.
  rig.Ticks(20);
  EXPECT_TRUE(rig.H.View.Messages.empty());
}

TEST(BoardMatching, NoGreetingReportsTheFailedResetNamingPortAndModel) {
  struct Case {
    int Type;
    std::string Model;
    std::string SwitchLine;
  };
  // The two models differ in the text: type 1 gets the extra line about the serial / USB switch,
  // type 3 does not. Both name the model from pro.dat, as no greeting came to correct it.
  for (const Case& c : {Case{1, "Qelta-A", "Serial / USB switch\r"}, Case{3, "Dravik", ""}}) {
    SimBoardRig rig(c.Type);
    WriteProDatWithBoardType(rig.H, c.Type);
    rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
    TProjFm& fm = rig.Start();
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Resetting Quenzil ...");
    // Thirteen ticks are 1.3 s and must pass quietly; the next one reaches the limit of 14 and
    // brings the report. The pair pins the limit from both sides.
    rig.Ticks(13);
    EXPECT_TRUE(rig.H.View.Messages.empty());
    rig.Ticks(1);
    ASSERT_EQ(rig.H.View.Messages.size(), 1u);
    EXPECT_EQ(rig.H.View.Messages[0].Text,
              "Reset failed. Please check...\r\rCommunications port, currently [ COM 1 ]\r" + c.SwitchLine +
                  "Board connections and power\rMode =  [ " + c.Model +
                  " ], make sure this setting matches programmer board");
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtError);
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, kResetFailedStatus);
    EXPECT_FALSE(fm.Timer1.Enabled());
    EXPECT_FALSE(fm.Engine.ResetPending());
  }
}

TEST(BoardMatching, WrongResetPolarityFailsAndTheRightOneGreets) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  // Changing the polarity resets the board at once. With the wrong level the board never greets,
  // so the failure appears after the usual 14 ticks, as it would with a dead board.
  fm.Negative1Click();
  EXPECT_FALSE(fm.Ctl.Positive1.Checked);
  EXPECT_TRUE(fm.Ctl.Negative1.Checked);
  EXPECT_FALSE(fm.Engine.ResetPolarity());
  rig.Ticks(14);
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Text.rfind("Reset failed.", 0), 0u);

  // Going back to the right polarity resets again, and this time the greeting arrives. A failed
  // reset therefore leaves the engine able to start another one.
  fm.Positive1Click();
  rig.Settle();
  EXPECT_TRUE(fm.Ctl.Positive1.Checked);
  EXPECT_FALSE(fm.Ctl.Negative1.Checked);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
}

TEST(BoardMatching, ModelItemsAndResetPassTheGate) {
  AppHarness h;  // no port
  TProjFm& fm = h.Start();
  h.View.Messages.clear();
  fm.ProgrammerModelClick(2);
  fm.Reset1Click();
  // Round brackets give two copies of the text, one for each refused click. The refusal also comes
  // before the model is changed, so the type stays 1.
  EXPECT_EQ(h.View.Texts(), std::vector<std::string>(2, "COM port innactive, cannot execute selected function."));
  EXPECT_EQ(fm.Engine.BoardType(), 1);

  SimBoardRig rig(2);
  TProjFm& fm2 = rig.Start();  // type 1 selected: matched to 2 by the greeting
  ASSERT_EQ(fm2.Engine.BoardType(), 2);
  // The start has already shown the message about matching type 1 to type 2; it is dropped so that
  // it cannot be mistaken for a result of the clicks below.
  rig.H.View.Messages.clear();
  // The start took more than one reset because the model was switched. Later counts are compared
  // with this value, so the test does not depend on how many there were.
  const size_t delays = rig.H.Platform.Delays.size();
  fm2.ProgrammerModelClick(2);  // already ticked: nothing
  EXPECT_EQ(rig.H.Platform.Delays.size(), delays);
  fm2.Reset1Click();
  rig.Settle();
  EXPECT_EQ(rig.H.Platform.Delays.size(), delays + 1);
  EXPECT_EQ(fm2.Ctl.StatusLabel.Caption, "Quenzil board connected");
  EXPECT_EQ(fm2.Ctl.Caption.rfind("Quenzil PRG Re.1.30 ", 0), 0u);
  EXPECT_EQ(fm2.FlyForm.Caption, "Quenzil PRG");
  EXPECT_TRUE(fm2.Ctl.ResetPolarity1.Enabled);
}

TEST(Gate, ChipFirstThenPort) {
  AppHarness h;
  TProjFm& fm = h.Start();
  h.View.Messages.clear();
  // Neither chip nor port is there, yet only the chip is reported: the gate stops at the first
  // failed condition. Once a chip is selected, the same gate gets as far as the port.
  EXPECT_FALSE(fm.CheckButtonsAllow(true));
  EXPECT_EQ(h.View.Texts(), std::vector<std::string>{"Please select a processor"});
  fm.Ctl.ChipSelect.Items = {"16F84A"};
  fm.Ctl.ChipSelect.ItemIndex = 0;
  h.View.Messages.clear();
  fm.ReadButtClick();
  EXPECT_EQ(h.View.Texts(), std::vector<std::string>{"COM port innactive, cannot execute selected function."});
  EXPECT_EQ(h.View.Messages[0].Type, mtError);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
}

TEST(Handshake, ReadyAfterTheHandshakeLocksControlsUntilIdle) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  // The ID differs from the expected 0x0560 only in its low bits and is accepted without a
  // question. An ID such as 0x07A3 does bring the question, as a later test shows.
  rig.Board([](TSimBoard& b) { b.Chip.ChipId = 0x0563; });
  bool lockedDuringOperation = false;
  fm.Engine.StartRead(fm.OperationOptions());
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Checking for 16F84A...");
  EXPECT_EQ(fm.Engine.Step(), TStep::HandshakeInitialise);
  EXPECT_TRUE(fm.Timer1.Enabled());
  // Has to be sampled before Settle, which runs the whole operation through to idle and unlocks
  // the controls again.
  lockedDuringOperation = ControlsLocked(fm);
  rig.Settle();
  EXPECT_TRUE(lockedDuringOperation);
  EXPECT_TRUE(ControlsEnabled(fm));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  EXPECT_EQ(fm.Engine.ConfigBlock().size(), kConfigBlockSize);
  EXPECT_EQ(ChipIdWord(fm.Engine.ConfigBlock()), 0x0563);
  // The order is part of the protocol: the voltages go on for reading the configuration, then off
  // and on again before the operation's own command. Moving a step in the engine breaks this
  // comparison.
  const std::vector<std::string> handshake{std::string(pcInitialise), Cmd(pcBoardType),   Cmd(pcVoltagesOn),
                                           Cmd(pcReadConfig),         Cmd(pcVoltagesOff), Cmd(pcVoltagesOn)};
  const std::vector<std::string> commands = rig.Commands();
  // An assertion and not an expectation, because begin() + 6 below would run past the end of a
  // shorter log.
  ASSERT_GE(commands.size(), handshake.size());
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 6), handshake);
  EXPECT_TRUE(rig.H.View.Messages.empty());

  // A chip entry with ID 0xFFFF has no ID to look for, so the status speaks of initializing and
  // not of checking for a named chip.
  rig.Select({"NOID", 0x40, 0, 6, 0x3FFF, 0xFFFF});
  fm.Engine.StartRead(fm.OperationOptions());
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Initializing...");
}

TEST(Handshake, ProgrammingVariablesGoOutWithIcspMapping) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  // Sequence 4 must arrive at the board as 3 in vars[7], because the ICSP option is ticked before
  // the read. The delay of 10 goes out unchanged in vars[6].
  fm.Chip.FPowerSequence = 4;
  fm.Chip.FProgramDelay = 10;
  fm.Ctl.ICSPMode1.Checked = true;
  fm.ReadButtClick();
  rig.Settle();
  const std::array<uint8_t, 11> vars = rig.Sim->Look([](const TSimBoard& b) { return b.ProgrammingVariables(); });
  // Sizes are sent with the high byte first: the ROM size 0x0400 becomes 0x04, 0x00 in vars[0] and
  // vars[1], and the EEPROM size 0x0040 ends with 0x40 in vars[3].
  EXPECT_EQ(vars[0], 0x04);
  EXPECT_EQ(vars[1], 0x00);
  EXPECT_EQ(vars[3], 0x40);
  EXPECT_EQ(vars[4], 6);
  EXPECT_EQ(vars[6], 10);
  EXPECT_EQ(vars[7], 3);
}

TEST(Handshake, PiInTwoPartsIsAccepted) {
  SimBoardRig rig(1);
  // The reply to the initialise command comes in parts. The engine must wait for the rest and not
  // judge the first part as a wrong reply, which would end in a data error and a reset.
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Trickle.insert(std::string(pcInitialise)); });
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}

TEST(Handshake, AConfigurationReplyBeginningWithZeroIsLeftForTheWatchdog) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(
      rig, [](TSimBoard& b) { b.Faults.Replies[std::string(1, pcReadConfig)] = std::string(kConfigReplySize, '\0'); });
  fm.ReadButtClick();
  rig.Settle();
  // The reply is complete in length, but with a zero as first byte it is neither accepted nor
  // refused: the step stays and the bytes remain in the buffer. A first byte such as X is instead
  // a data error at once.
  EXPECT_EQ(fm.Engine.Step(), TStep::HandshakeConfigBlock);
  EXPECT_EQ(fm.Engine.RxBuffer().size(), kConfigReplySize);
  EXPECT_TRUE(rig.H.View.Messages.empty());
  // Nothing more arrives, so the count runs to 14 and the engine probes the board without a
  // message having been shown.
  rig.Ticks(14);
  EXPECT_EQ(fm.Engine.Step(), TStep::ProbeAnswer);  // probed
}

TEST(Handshake, ChipIdMismatchAsksAndNoEndsThroughQuit) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  rig.Board([](TSimBoard& b) { b.Chip.ChipId = 0x07A3; });
  rig.H.View.Answers = {mrNo};
  bool timerOffWhileAsking = false;
  // The state while the question is up can be seen only from inside this hook, since the engine
  // has moved on by the time Settle returns. The hook stays set for the second read, so the
  // captured variable must outlive both.
  rig.H.View.OnMessage = [&](const FakeView::Message&) {
    timerOffWhileAsking = !fm.Timer1.Enabled() && fm.Ctl.StatusLabel.Caption == "Confirming...";
  };
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"The programmer does not recognise the [16F84A] processor\r\rContinue anyway?"});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtConfirmation);
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNo);
  EXPECT_TRUE(timerOffWhileAsking);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  // Answering No must leave the chip unread, but the board is still in the middle of a session, so
  // the last command sent is the quit command.
  EXPECT_FALSE(rig.Sent(Cmd(pcReadRom)));
  EXPECT_EQ(rig.Commands().back(), Cmd(pcQuit));
  EXPECT_TRUE(fm.Image.FRomData.empty());

  rig.H.View.Messages.clear();
  // The earlier No is not remembered: the second read asks again, once, and with Yes it carries on
  // to read all 0x400 words.
  rig.H.View.Answers = {mrYes};
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
}

TEST(Handshake, OldFirmwareIsAcknowledgedWithP) {
  SimBoardRig rig(1);
  // The older board needs its own acknowledgement, the single byte P. After it the read runs as
  // usual, so the difference is confined to the handshake.
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.OldFirmware = true; });
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_TRUE(rig.Sent("P"));
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
}

TEST(Handshake, BoardTypeMismatchEndsThroughQuit) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  // Set after the start, so the board has already greeted as type 1 and only its answer in the
  // handshake says 3. Unlike a greeting, this answer does not switch the model: the user is asked
  // to, and the type stays 1.
  rig.Board([](TSimBoard& b) { b.Faults.ReportedType = 3; });
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_EQ(
      rig.H.View.Texts(),
      std::vector<std::string>{
          "You are trying to connect to [ Qelta-A ]\r\rPlease select [ Dravik ] to match your programmer board."});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtError);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_EQ(fm.Engine.BoardType(), 1);
}

TEST(DataError, WrongReplyResetsTheBoard) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Replies[std::string(1, pcVoltagesOn)] = "X"; });
  std::string statusAtMessage;
  // The status text changes again once the reset follows, so it is copied at the moment the
  // message is shown: first "Error...", then the connected text after the new greeting.
  rig.H.View.OnMessage = [&](const FakeView::Message&) { statusAtMessage = fm.Ctl.StatusLabel.Caption; };
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtError);
  EXPECT_EQ(statusAtMessage, "Error...");
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");  // reset and greeted again
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
}

// With FQuitWhenDone set nobody is expected to close a message box, so the data error closes the
// form without showing one. Type 9 is the wrong reply that sets it off.
TEST(DataError, CommandLineModeClosesWithoutAMessage) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  rig.Board([](TSimBoard& b) { b.Faults.Replies[std::string(1, pcBoardType)] = "\x09"; });
  fm.FQuitWhenDone = true;
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_TRUE(rig.H.View.Closed);
  EXPECT_TRUE(fm.FClosed);
}

// The close of a command-line run may be refused (the image was changed and
// the user cancels the save question): the program stays, idle.
TEST(DataError, CommandLineModeEndsAtIdleWhenTheCloseIsRefused) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  rig.Board([](TSimBoard& b) { b.Faults.Replies[std::string(1, pcBoardType)] = "\x09"; });
  fm.FQuitWhenDone = true;
  fm.ReadButtClick();
  // The run fails at the board type, before anything is read, so the image has to be marked as
  // changed by hand for the close to ask about saving.
  fm.Image.FDataChanged = true;
  rig.H.View.Answers = {mrCancel};
  rig.Settle();
  // The save question comes first because closing is tried first. Only after the user cancels does
  // the engine fall back to the interactive course, with the error message and a reset.
  EXPECT_EQ(rig.H.View.Texts(), (std::vector<std::string>{"Data file has changed. Do you wish to save it?",
                                                          "Received data error.\r\rAbout to apply reset..."}));
  EXPECT_FALSE(rig.H.View.Closed);
  // Refusing the close ends command-line mode. Were the flag still set, the greeting after the
  // reset would start programming, and a third wait would show up in Delays.
  EXPECT_FALSE(fm.FQuitWhenDone);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_TRUE(fm.Engine.RxBuffer().empty());
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  // No second run starts after the board's greeting.
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
  rig.Ticks(20);
  EXPECT_EQ(rig.H.View.Messages.size(), 2u);
}

// The same refusal after a run that succeeded. There is no error to report here, so the engine
// goes to idle with the controls usable and no reset is made.
TEST(CommonEnd, CommandLineModeEndsAtIdleWhenTheCloseIsRefused) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig);
  fm.FQuitWhenDone = true;
  rig.H.View.Answers = {mrCancel};  // a read changes the image: the close asks
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Data file has changed. Do you wish to save it?"});
  EXPECT_FALSE(rig.H.View.Closed);
  EXPECT_FALSE(fm.FQuitWhenDone);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(ControlsEnabled(fm));
}

TEST(BoardMatching, CommandLineModeStartsProgrammingAfterTheGreeting) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  fm.FQuitWhenDone = true;
  // The wait before programming comes once the board is matched and idle.
  std::string statusAtWait;
  // These starting values are the opposite of what is expected, so the test also fails if the hook
  // is never called.
  TStep stepAtWait = TStep::ChipInformation;
  bool timerAtWait = true;
  // Runs for the reset pulse and again for the wait before programming. The later call overwrites
  // the earlier one, so the values checked are those of the last wait, the third entry in Delays.
  rig.H.Platform.OnDelay = [&](int) {
    statusAtWait = fm.Ctl.StatusLabel.Caption;
    stepAtWait = fm.Engine.Step();
    timerAtWait = fm.Timer1.Enabled();
  };
  fm.Reset1Click();
  rig.Settle();
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000, 1000}));
  EXPECT_EQ(statusAtWait, "Qelta-A board connected");
  EXPECT_EQ(stepAtWait, TStep::Idle);
  EXPECT_FALSE(timerAtWait);
}

TEST(Watchdog, SilenceProbesThenResets) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
  fm.ReadButtClick();
  rig.Settle();
  // Thirteen silent ticks leave the handshake step alone. The fourteenth does not report anything
  // yet: it sends the probe, to find out whether the board is alive at all.
  rig.Ticks(13);
  EXPECT_EQ(fm.Engine.Step(), TStep::HandshakeInitialise);
  rig.Ticks(1);
  EXPECT_EQ(fm.Engine.Step(), TStep::ProbeAnswer);
  // The probe gets a shorter wait by starting the count at 10 and not at 0: 10 + 4 = 14, so the
  // message comes after four more ticks.
  EXPECT_EQ(fm.Engine.TimerTicks(), 10);
  EXPECT_TRUE(fm.Engine.RetryPending());
  EXPECT_FALSE(fm.Engine.ResetPending());
  EXPECT_TRUE(fm.Timer1.Enabled());
  EXPECT_TRUE(ControlsEnabled(fm));
  EXPECT_TRUE(rig.H.View.Messages.empty());
  rig.Ticks(3);
  EXPECT_TRUE(rig.H.View.Messages.empty());
  rig.Ticks(1);
  ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"The board is not responding\r\rAbout to apply reset..."});
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
  // The silent board does not greet either.
  rig.Ticks(14);
  ASSERT_EQ(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(rig.H.View.Messages[1].Text.rfind("Reset failed. Please check...", 0), 0u);
}

TEST(Watchdog, ReceivedBytesRestartTheCount) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  // The query is answered within Settle, so both the timer and its count must be cleared on the
  // way back to idle. A count left over would shorten the wait of the next operation.
  fm.Version1Click();
  rig.Settle();  // answered at once: back to idle, watchdog off
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_EQ(fm.Engine.TimerTicks(), 0);
}

TEST(Watchdog, UnsupportedRequestIsReportedFromTheProbeAnswer) {
  SimBoardRig rig(1);
  // The board ignores the ROM read but still answers the probe. Silence followed by a probe answer
  // is how the engine tells an unsupported function from a dead board.
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Unsupported.insert(std::string(1, pcReadRom)); });
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(fm.Engine.Step(), TStep::ReadRomData);
  rig.Ticks(14);
  ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received function not supported by this firmware version."});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtError);
  // The board was left in programming mode: it is reset before anything else.
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
  EXPECT_FALSE(rig.Sim->Look([](const TSimBoard& b) { return b.InProgrammingMode(); }));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(ControlsEnabled(fm));

  // With the fault removed the same button works, which shows that the reset took both sides back
  // to a usable state. The message count stays at the one from before.
  rig.Board([](TSimBoard& b) { b.Faults.Unsupported.clear(); });
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
}

TEST(Watchdog, AnUnsupportedRequestInCommandLineModeCloses) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Unsupported.insert(std::string(1, pcReadRom)); });
  // Here the message is shown even in command-line mode, unlike the data error, which closes
  // without one. The form then closes in place of resetting, as a greeting with the flag still set
  // would start another run.
  fm.FQuitWhenDone = true;
  fm.ReadButtClick();
  rig.Settle();
  rig.Ticks(14);
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received function not supported by this firmware version."});
  EXPECT_TRUE(rig.H.View.Closed);
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});  // no reset: no second run
}

TEST(Watchdog, AnUnansweredQueryAfterAResetIsAFailedReset) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Board([](TSimBoard& b) { b.Faults.Unsupported.insert(std::string(pcProtocol)); });
  fm.Version1Click();
  // The query comes straight after the start-up reset, with no operation between. Its silence is
  // then reported at 14 ticks as a failed reset, without the probe that a read would get.
  rig.Ticks(14);
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Text.rfind("Reset failed. Please check...", 0), 0u);
}

TEST(Watchdog, WithoutAPortTheReportNamesNone) {
  AppHarness h;
  TProjFm& fm = h.Start();
  h.View.Messages.clear();
  fm.Version1Click();  // the protocol query has no port gate
  // The 32 ticks are the three waits in a row: 14 until the probe, 4 until the first message and
  // 14 until the reset has failed. The last tick brings the second message.
  for (int i = 0; i < 32; ++i) h.Platform.Advance(100);
  ASSERT_EQ(h.View.Messages.size(), 2u);
  EXPECT_EQ(h.View.Messages[0].Text, "The board is not responding\r\rAbout to apply reset...");
  EXPECT_NE(h.View.Messages[1].Text.find("currently [ None ]\rSerial / USB switch\r"), std::string::npos);
}

TEST(ProtocolQuery, ReportsTheFirmwaresNumberAndVerdict) {
  struct Case {
    std::string Firmware;
    std::string Verdict;
  };
  // The program's own number is P018. An equal number is a match and a different one asks for an
  // update; both are shown for information only and end at idle with no reset.
  for (const Case& c :
       {Case{"P018", "System is matched."},
        Case{"P017", "System missmatch.\r\rPlease use old Quenzil  to update firmware to match new Quenzil ."}}) {
    SimBoardRig rig(1);
    TProjFm& fm = rig.Start();
    rig.Board([&](TSimBoard& b) { b.ProtocolNumber = c.Firmware; });
    std::string statusAtMessage;
    rig.H.View.OnMessage = [&](const FakeView::Message&) { statusAtMessage = fm.Ctl.StatusLabel.Caption; };
    fm.Version1Click();
    rig.Settle();
    ASSERT_EQ(rig.H.View.Texts(),
              std::vector<std::string>{"Quenzil : P018   Firmware: " + c.Firmware + "\r\r" + c.Verdict});
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(statusAtMessage, "Protocol Number...");
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
    EXPECT_FALSE(fm.Timer1.Enabled());
  }
}

TEST(ProtocolQuery, DoesNothingWhileAnOperationRuns) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  // Settle is left out on purpose: the read has only begun, so the query is pressed in the middle
  // of it. Sending it would mix its answer with the replies the handshake is waiting for.
  fm.ReadButtClick();
  const TStep during = fm.Engine.Step();
  ASSERT_NE(during, TStep::Idle);
  const size_t before = rig.Commands().size();
  fm.Version1Click();
  EXPECT_EQ(rig.Commands().size(), before);
  EXPECT_EQ(fm.Engine.Step(), during);
}

TEST(BoardMatching, AGreetingInTwoNotificationsIsAccepted) {
  struct Case {
    int Type;
    std::string Status;
    size_t Messages;
  };
  // Type 2 differs from the default type 1, so its split greeting has to be put together twice,
  // before and after the switch. Its one message is the notice about matching the board.
  for (const Case& c : {Case{1, "Qelta-A board connected", 0}, Case{2, "Quenzil board connected", 1}}) {
    SimBoardRig rig(c.Type);
    rig.Board([](TSimBoard& b) { b.Faults.SplitGreeting = true; });
    TProjFm& fm = rig.Start();
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, c.Status);
    EXPECT_EQ(fm.Engine.BoardType(), c.Type);
    EXPECT_EQ(rig.H.View.Messages.size(), c.Messages);
    // Longer than the watchdog's 14 ticks, so a second half of a greeting that left the timer
    // running would show up as an extra message.
    rig.Ticks(20);
    EXPECT_EQ(rig.H.View.Messages.size(), c.Messages);
    EXPECT_FALSE(fm.Timer1.Enabled());
  }
}

TEST(BoardMatching, AStrayByteAtIdleSpoilsNothing) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig);
  // A byte that cannot begin a greeting is thrown away at idle. Kept, it would stand in front of
  // the next reply, and replies are compared with the whole buffer.
  rig.Sim->Arrive("x");
  rig.Settle();
  EXPECT_TRUE(fm.Engine.RxBuffer().empty());
  // A lone "B" may be the first half of a greeting: kept, but an operation
  // starts from an empty buffer.
  rig.Sim->Arrive("B");
  rig.Settle();
  EXPECT_EQ(fm.Engine.RxBuffer(), "B");
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
}

TEST(Reset, StartsFromACleanLine) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Sim->SetPaced(true);  // the greeting waits until released
  // The rest of an interrupted exchange, its notification on its way when
  // the reset begins; it looks like a greeting from another board.
  rig.Sim->Arrive("B\x03\x12");
  while (!rig.H.Platform.Queue.HasPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The notification is already queued but not yet handled, so the reset has to discard the
  // waiting bytes themselves. Taken as a greeting, they would switch the model to type 3 and show
  // a message.
  fm.Reset1Click();
  rig.Settle();
  // The greeting, shorter than what was dropped, is still noticed.
  rig.Sim->Release();
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Engine.BoardType(), 1);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  EXPECT_FALSE(fm.Timer1.Enabled());
}

TEST(ReplyRules, TheWholeBufferMustBeTheReply) {
  SimBoardRig rig(1);
  // The reply is not cut down to its first byte: two bytes where one is due is an error, and the
  // next command of the handshake, reading the configuration, is never sent.
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Replies[std::string(1, pcVoltagesOn)] = "VV"; });
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
  EXPECT_FALSE(rig.Sent(Cmd(pcReadConfig)));
}

TEST(ReplyRules, AnUnexpectedFirstByteIsADataError) {
  for (const auto& [command, reply] : std::vector<std::pair<char, std::string>>{
           {pcBoardType, "\x09"}, {pcReadConfig, "X" + std::string(kConfigBlockSize, '\0')}}) {
    SimBoardRig rig(1);
    // The loop variables are copied under their own names because before C++20 a lambda cannot
    // capture a structured binding directly.
    TProjFm& fm = StartWith16F84A(
        rig, [command = command, reply = reply](TSimBoard& b) { b.Faults.Replies[Cmd(command)] = reply; });
    fm.ReadButtClick();
    rig.Settle();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."})
        << int(command);
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
    EXPECT_TRUE(fm.Image.FRomData.empty());
  }
}

TEST(Watchdog, EveryReceivedByteRestartsTheCount) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  // The simulated board ignores the query, so the bytes that arrive are exactly those the test
  // sends, at the times it chooses.
  rig.Board([](TSimBoard& b) { b.Faults.Unsupported.insert(std::string(pcProtocol)); });
  fm.Version1Click();
  // A slow board: each byte of the answer comes 1.3 s after the last.
  for (char c : std::string("PP018")) {
    // One tick short of the limit each time. The five bytes take 65 ticks in all, far beyond 14,
    // so the query survives only if each byte sets the count back.
    rig.Ticks(13);
    EXPECT_EQ(fm.Engine.Step(), TStep::ProtocolNumber);
    rig.Sim->Arrive(std::string(1, c));
    rig.Settle();
  }
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Quenzil : P018   Firmware: P018\r\rSystem is matched."});
}

TEST(Watchdog, IsOffWhileAMessageWaitsForTheUser) {
  struct Case {
    std::function<void(TSimBoard&)> Change;
    std::function<void(TProjFm&)> Begin;
  };
  const std::vector<Case> cases{
      {[](TSimBoard& b) { b.Faults.ReportedType = 3; }, [](TProjFm& fm) { fm.ReadButtClick(); }},
      {[](TSimBoard& b) { b.Chip.ChipId = 0x07A3; }, [](TProjFm& fm) { fm.ReadButtClick(); }},
      {nullptr, [](TProjFm& fm) { fm.Version1Click(); }}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SimBoardRig rig(1);
    TProjFm& fm = StartWith16F84A(rig, cases[i].Change);
    // Starts as true so that a message that never appears fails the test. onAfter starts empty for
    // the same reason, as an empty optional is not equal to true.
    bool onDuring = true;
    std::optional<bool> onAfter;
    rig.H.View.OnMessage = [&](const FakeView::Message&) { onDuring = fm.Timer1.Enabled(); };
    rig.AfterEachNotification([&] {
      // Keeps only the first sample after the message was shown, since later notifications may
      // already have brought the engine to idle with the timer off. The watchdog must be on again
      // as soon as the user has answered.
      if (!onAfter && !rig.H.View.Messages.empty()) onAfter = fm.Timer1.Enabled();
    });
    cases[i].Begin(fm);
    rig.Settle();
    ASSERT_EQ(rig.H.View.Messages.size(), 1u) << i;
    EXPECT_FALSE(onDuring) << i;
    EXPECT_EQ(onAfter, std::optional<bool>(true)) << i;
  }
}

TEST(PortSwitch, OffAndOnAgainBringsTheBoardBack) {
  // A board that runs with DTR low stays in reset at the open and greets
  // only after the pulse.
  SimBoardRig rig(3);
  WriteProDatWithBoardType(rig.H, 3);
  TProjFm& fm = rig.Start();
  ASSERT_EQ(fm.Ctl.StatusLabel.Caption, "Dravik board connected");
  fm.SerialOff1Click();
  EXPECT_FALSE(fm.Serial1.Active());
  // Bytes that come before the pulse (noise at the open) look like another
  // board's greeting.
  rig.H.Platform.OnDelay = [&, first = true](int) mutable {
    if (first) rig.Sim->Arrive("B\x01\x12");
    first = false;
  };
  fm.SerialOff1Click();
  EXPECT_TRUE(fm.Serial1.Active());
  // Checked before Settle: reopening the port already counts as a running reset, so the controls
  // are locked and the watchdog is on until the board greets.
  EXPECT_TRUE(ControlsLocked(fm));
  EXPECT_TRUE(fm.Timer1.Enabled());
  rig.Settle();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Dravik board connected");
  EXPECT_EQ(fm.Engine.BoardType(), 3);
  EXPECT_TRUE(ControlsEnabled(fm));
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(rig.H.View.Messages.empty());
}

// The data-error message says a reset is coming: while it is up the engine is
// already idle, so a message left up long brings no probe, and the board is
// reset once the user has closed it.
TEST(DataError, TheEngineIsIdleWhileTheMessageIsUpAndTheResetFollowsIt) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Replies[std::string(1, pcVoltagesOn)] = "X"; });
  std::vector<int> resetsAtMessage;
  rig.H.View.OnMessage = [&](const FakeView::Message&) {
    // A copy taken while the message is up. It holds a single wait, which shows that the reset
    // follows the message and does not run behind it.
    resetsAtMessage = rig.H.Platform.Delays;
    // Five seconds are 50 ticks, several times the watchdog's limit. An engine still in a step
    // would have sent the probe, which is checked for below.
    rig.H.Platform.Advance(5000);
  };
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
  EXPECT_EQ(resetsAtMessage, std::vector<int>{1000});  // start-up's only
  EXPECT_FALSE(rig.Sent(std::string(pcProbe)));
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
}

// No board in command-line mode ends the run. When the close is refused the
// program stays as a window, and a board that greets later (powered on, the
// user's reset) does not start programming by itself.
TEST(Watchdog, AFailedResetInCommandLineModeEndsTheRunEvenWhenTheCloseIsRefused) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig);
  fm.Image.FRomData.assign(0x400, 0);
  fm.FQuitWhenDone = true;
  fm.Image.FDataChanged = true;
  rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
  // Answers are used in the order the messages come: mrOk closes the report of the failed reset,
  // mrCancel refuses the close at the save question.
  rig.H.View.Answers = {mrOk, mrCancel};
  fm.Reset1Click();
  rig.Ticks(14);
  ASSERT_EQ(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(rig.H.View.Messages[1].Text, "Data file has changed. Do you wish to save it?");
  EXPECT_FALSE(fm.FClosed);
  EXPECT_FALSE(fm.FQuitWhenDone);

  rig.Board([](TSimBoard& b) { b.Faults.Silent = false; });
  fm.Reset1Click();
  rig.Settle();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  // One wait each for the start, the failed reset and the user's reset. A fourth would be the wait
  // before programming, meaning the ended run had started again.
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000, 1000}));  // no wait to program
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
}

namespace {

// After start, a byte every 100 ms, each restarting the watchdog: the first
// message shown since and how many bytes had arrived by then.
std::pair<std::string, int> TrickleAfter(SimBoardRig& rig, const std::string& byte,
                                         const std::function<void()>& start) {
  start();
  rig.Settle();
  // Messages shown while start ran, such as the question before an erase, are not counted; the
  // first one after this point sits at this index.
  const size_t before = rig.H.View.Messages.size();
  int bytes = 0;
  // The cap of 100 bytes ends the loop for a step that goes on waiting for ever. The text returned
  // is then empty and the caller's comparison fails.
  while (rig.H.View.Messages.size() == before && bytes < 100) {
    rig.Sim->Arrive(byte);
    ++bytes;
    rig.Ticks(1);
  }
  return {rig.H.View.Messages.size() == before ? "" : rig.H.View.Messages[before].Text, bytes};
}

// Makes the board ignore one command, so the engine stays in that step and the test can supply the
// answer itself, byte by byte.
void NoReplyTo(SimBoardRig& rig, char command) {
  rig.Board([command](TSimBoard& b) { b.Faults.Unsupported.insert(Cmd(command)); });
}

// The board takes what the host sends next for commands of its own.
void GoSilent(SimBoardRig& rig) {
  // The order matters: the exchange must first reach the step under test, because a board silenced
  // earlier would leave the engine stuck in the handshake.
  rig.Settle();
  rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
}

void ChooseErase(SimBoardRig& rig) {
  // Chooses the whole-chip erase and leaves the blank check unticked. The cast to a reference
  // throws if some other dialog is opened, so a wrong form cannot pass unnoticed. The hook stays
  // in place for the rest of the rig's life.
  rig.H.View.OnShowModal = [](TForm& form) {
    auto& dialog = dynamic_cast<TEraseFm&>(form);
    dialog.Echeck.Checked = false;
    dialog.Echip.Checked = true;
    return mrOk;
  };
}

const std::string kDataError = "Received data error.\r\rAbout to apply reset...";

}  // namespace

// A board, noise or a line at the wrong speed that never stops sending ends
// each step that can never take what arrives, well within the watchdog's time.
TEST(Flood, EndsEveryStepThatCanNeverTakeWhatArrives) {
  struct Case {
    const char* Name;
    std::string Byte;
    std::function<void(SimBoardRig&)> Start;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {"configuration block beginning with 0x00", std::string(1, '\0'),
       [](SimBoardRig& rig) {
         rig.Board([](TSimBoard& b) { b.Faults.Replies[Cmd(pcReadConfig)] = std::string(kConfigReplySize, '\0'); });
         rig.Fm->ReadButtClick();
       },
       kDataError},
      {"ROM requests beyond the announced count", "Y",
       [](SimBoardRig& rig) {
         NoReplyTo(rig, pcProgramRom);
         // The announced count comes from this small image, so at one request per tick the surplus
         // begins after a few bytes. The EEPROM case below does the same with two values.
         rig.Fm->Image.FRomData = {1, 2, 3};
         rig.Fm->Config.FFuse[1] = 0x3FF1;
         rig.Fm->ProgButtClick();
         GoSilent(rig);
       },
       kDataError},
      {"EEPROM requests beyond the announced count", "Y",
       [](SimBoardRig& rig) {
         NoReplyTo(rig, pcProgramEeprom);
         rig.Fm->Image.FEepromData = {1, 2};
         rig.Fm->Config.FFuse[1] = 0x3FF1;
         rig.Fm->ProgButtClick();
         GoSilent(rig);
       },
       kDataError},
      {"blank-check progress beyond the ROM", "B",
       [](SimBoardRig& rig) {
         // Its argument would be taken for a probe.
         rig.Board([](TSimBoard& b) { b.Faults.Replies[Cmd(pcRomBlank)] = ""; });
         rig.Fm->BlankButtClick();
       },
       kDataError},
      {"erase progress beyond the EEPROM", "C",
       [](SimBoardRig& rig) {
         NoReplyTo(rig, pcErase);
         // With no ROM to report on, the progress bytes count against the small EEPROM alone and
         // soon go beyond it.
         rig.Fm->Chip.FRomSize = 0;
         rig.Fm->Chip.FFlashChip = true;
         ChooseErase(rig);
         rig.Fm->BlankButtClick();
       },
       kDataError},
      {"answer to the probe", "x",
       [](SimBoardRig& rig) {
         rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
         rig.Fm->ReadButtClick();
         rig.Settle();
         // The silent board lets the watchdog run out, so the engine is waiting for the answer to
         // its probe when the flood begins.
         rig.Ticks(14);
       },
       kDataError},
      {"greeting after a reset", "x",
       [](SimBoardRig& rig) {
         rig.Board([](TSimBoard& b) { b.Faults.Silent = true; });
         rig.Fm->Reset1Click();
       },
       "Reset failed. Please check..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SimBoardRig rig(1);
    StartWith16F84A(rig);
    const auto [message, bytes] = TrickleAfter(rig, c.Byte, [&] { c.Start(rig); });
    // Only the beginning is compared, because the report of a failed reset goes on with port and
    // model. An empty text from TrickleAfter fails here too.
    EXPECT_EQ(message.substr(0, c.Message.size()), c.Message);
    // One byte is sent per tick, so 14 bytes are one watchdog period. A step that swallowed
    // everything and restarted its count each time would go far past this.
    EXPECT_LE(bytes, 14);
  }
}

// However much waits on the line, one notification takes no more than the
// bound: the main thread gets back to its timers and the user, and the rest
// comes with the next notification.
TEST(Flood, ANotificationTakesNoMoreThanTheBound) {
  SimBoardRig rig(1);
  // An empty reply leaves the engine waiting at the configuration block, with nothing on the line
  // except what the test puts there.
  TProjFm& fm = StartWith16F84A(rig, [](TSimBoard& b) { b.Faults.Replies[Cmd(pcReadConfig)] = ""; });
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_EQ(fm.Engine.Step(), TStep::HandshakeConfigBlock);
  const size_t flood = 8 * kRxBufferLimit;
  rig.Sim->Arrive(std::string(flood, '\0'));
  // Called directly, so exactly one notification is handled before the checks. Settle would run
  // the queued ones as well and hide how much a single call takes.
  fm.Serial1RxData();  // before the port's own notification
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{kDataError});
  // Of the eight limits' worth that arrived at least six must still be waiting, so one call may
  // take at most two. Taking the whole flood would leave nothing on the line.
  EXPECT_GE(static_cast<size_t>(fm.Serial1.RxWaiting()), flood - 2 * kRxBufferLimit);
  rig.Settle();
}

// A USB adapter hands replies over in pieces, or several together: a reply
// of known length is judged once it is whole, each in its turn.
TEST(SplitReplies, ARomWriteFailureInPiecesIsReportedWhole) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig);
  fm.Image.FRomData = {1, 2, 3};
  fm.Config.FFuse[1] = 0x3FF1;
  NoReplyTo(rig, pcProgramRom);
  fm.ProgButtClick();
  rig.Settle();
  ASSERT_EQ(fm.Engine.Step(), TStep::ProgramRomData);
  // The reply is cut inside its fixed length, and no part may be judged before the last has come.
  // The second piece needs an explicit length because it begins with a zero byte, which would
  // otherwise end the string.
  for (const std::string& piece : {std::string("N"), std::string("\x00\x02", 2), std::string("\x28\x05")}) {
    rig.Sim->Arrive(piece);
    rig.Settle();
  }
  // The last two bytes, 0x28 and 0x05, are shown high byte first as 0x2805. Address 0x0001 is the
  // second word of the image, whose value 2 is the good one.
  EXPECT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"ROM programming error at address 0x0001\r\rGood  0x0002\rBad 0x2805"});
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}

TEST(SplitReplies, EraseProgressTogetherWithTheVerdict) {
  SimBoardRig rig(1);
  TProjFm& fm = StartWith16F84A(rig);
  NoReplyTo(rig, pcErase);
  fm.Chip.FRomSize = 0;
  // Raised from 0x40 so that two progress bytes fit the EEPROM. With the small size the second C
  // could be one too many, as in the flood case.
  fm.Chip.FEepromSize = 0x200;
  fm.Chip.FFlashChip = true;
  ChooseErase(rig);
  fm.BlankButtClick();
  rig.Settle();
  // Two progress bytes and the verdict arrive as one block. Each has to be taken off the buffer in
  // turn; comparing the whole block with a single reply would end in a data error.
  rig.Sim->Arrive("CCY");
  rig.Settle();
  EXPECT_EQ(rig.H.View.Texts(),
            (std::vector<std::string>{"This will totally erase the chip.\r\rDo you wish to continue?",
                                      "Chip has been erased"}));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}
