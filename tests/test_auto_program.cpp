// Automatic programming against the simulated board: chips go in and out of
// the socket and each is programmed in turn until the user stops.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AutoRig.h"
#include "protocol/WireProtocol.h"

TEST(AutoProgram, WaitsForAChipWithoutAWatchdog) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
  EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "Auto");
  EXPECT_FALSE(fm.Ctl.ICSPMode1.Enabled);
  EXPECT_FALSE(fm.FlyForm.ProgButt.Visible);
  EXPECT_FALSE(fm.FlyForm.VerfButt.Visible);
  EXPECT_TRUE(fm.FlyForm.StatusLabel.Visible);
  EXPECT_FALSE(fm.Ctl.ButtonPanelEnabled);
  EXPECT_FALSE(fm.Ctl.ChipSelect.Enabled);
  EXPECT_EQ(rig.Commands().back(), std::string(pcWaitInsert));
  EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Waiting for chip insertion...");
  EXPECT_EQ(fm.FlyForm.StatusLabel.Caption, "Waiting for chip insertion...");
  EXPECT_FALSE(fm.Timer1.Enabled());
  // A minute without a chip: no probe, no reset.
  rig.Ticks(600);
  EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(rig.Commands().back(), std::string(pcWaitInsert));
}

TEST(AutoProgram, ProgramsEachChipInsertedUntilStopped) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  std::vector<std::string> flyStatus;
  rig.AfterEachNotification([&] {
    if (flyStatus.empty() || flyStatus.back() != fm.FlyForm.StatusLabel.Caption)
      flyStatus.push_back(fm.FlyForm.StatusLabel.Caption);
  });
  rig.SwitchOn();
  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE(cycle);
    rig.NewChipOnTray();
    rig.Insert();
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitRemoval);
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Waiting for chip removal...");
    EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "Auto " + std::to_string(cycle));  // chips done
    EXPECT_FALSE(fm.Timer1.Enabled());
    rig.Ticks(50);  // however long the chip stays in
    rig.Remove();
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Waiting for chip insertion...");
    EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
  }
  // Neither chip was greeted with "Programming complete.".
  EXPECT_TRUE(rig.H.View.Messages.empty());
  const std::vector<TSimChip> removed = rig.Removed();
  ASSERT_EQ(removed.size(), 2u);
  for (const TSimChip& chip : removed) {
    EXPECT_EQ(chip.Rom, rig.ImageRom());
    EXPECT_EQ(chip.Config[0], 0x3FF1);
  }
  // 200 ms for each chip to settle in and to come out.
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 200, 200, 200, 200}));
  EXPECT_EQ(flyStatus, (std::vector<std::string>{"Waiting for chip insertion...", "Waiting for chip removal...",
                                                 "Waiting for chip insertion...", "Waiting for chip removal...",
                                                 "Waiting for chip insertion..."}));
}

TEST(AutoProgram, AFailedChipIsReportedAndTheNextIsProgrammed) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  rig.NewChipOnTray([](TSimBoard& b) {
    b.Faults.StuckAddress = 0x10;
    b.Faults.StuckValue = 0x3FFF;
  });
  rig.Insert();
  ASSERT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"ROM programming error at address 0x0010\r\rGood  0x2810\rBad 0x3FFF"});
  EXPECT_EQ(fm.Engine.Step(), TStep::WaitRemoval);
  EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
  EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "Auto");  // a failed chip is not counted
  rig.Remove();
  rig.NewChipOnTray();
  rig.Insert();
  EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "Auto 1");
  rig.Remove();
  EXPECT_EQ(rig.H.View.Messages.size(), 1u);
  const std::vector<TSimChip> removed = rig.Removed();
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_NE(removed[0].Rom, rig.ImageRom());
  EXPECT_EQ(removed[1].Rom, rig.ImageRom());
  EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
}

// One used chip must not make every blank chip after it look used.
TEST(AutoProgram, EachChipsBlankCheckStartsFromNothing) {
  AutoRig rig;
  rig.Fm->Chip.FFlashChip = true;
  rig.SwitchOn();
  rig.NewChipOnTray([](TSimBoard& b) {
    b.Tray.back().Rom.assign(0x400, 0x0000);
    b.Tray.back().Config[0] = 0x0000;
  });
  rig.H.View.Answers = {mrYes};  // erase and program the used one
  rig.Insert();
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_NE(rig.H.View.Messages[0].Text.find("ROM = Not Erased"), std::string::npos);
  EXPECT_NE(rig.H.View.Messages[0].Text.find("Continue to erase and program this chip?"), std::string::npos);
  rig.Remove();
  for (int blank = 0; blank < 2; ++blank) {
    rig.NewChipOnTray();
    rig.Insert();
    rig.Remove();
  }
  EXPECT_EQ(rig.H.View.Messages.size(), 1u) << rig.H.View.Messages.back().Text;
  const std::vector<TSimChip> removed = rig.Removed();
  ASSERT_EQ(removed.size(), 3u);
  for (const TSimChip& chip : removed) {
    EXPECT_EQ(chip.Rom, rig.ImageRom());
    EXPECT_EQ(chip.Config[0], 0x3FF1);
  }
  EXPECT_EQ(rig.Fm->Engine.Step(), TStep::WaitInsertion);
}

// A used chip goes in during automatic programming: Yes erases and programs
// it, No leaves it as it came and the run goes on with the next, Cancel ends
// the run with a reset. A chip the user left alone is no failed chip. A
// Program command outside the mode asks with Yes and No alone.
TEST(AutoProgram, TheNotBlankQuestionSkipsTheChipOrStopsTheRun) {
  struct Case {
    TModalResult answer;
    bool programmed;  // the used chip
    bool goesOn;
    const char* counts;  // once the next, blank chip is through, while the run goes on
  };
  const Case cases[] = {
      {mrYes, true, true, "Done 2  Failed 0"},
      {mrNo, false, true, "Done 1  Failed 0"},
      {mrCancel, false, false, "Done 0  Failed 0"},
  };
  const std::vector<uint16_t> used(0x400, 0x0000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    AutoRig rig;
    TProjFm& fm = *rig.Fm;
    fm.Chip.FFlashChip = true;
    rig.SwitchOn();
    rig.NewChipOnTray([&](TSimBoard& b) { b.Tray.back().Rom = used; });
    rig.H.View.Answers = {c.answer};
    rig.Insert();
    ASSERT_EQ(rig.H.View.Messages.size(), 1u);
    const FakeView::Message& asked = rig.H.View.Messages[0];
    EXPECT_EQ(asked.Buttons, mbYesNoCancel);
    EXPECT_EQ(asked.Type, mtConfirmation);
    EXPECT_EQ(asked.Text.substr(0, 34), "Blank Results: \r\rROM = Not Erased\r");
    const std::string question = "\r\rContinue to erase and program this chip?";
    EXPECT_EQ(asked.Text.substr(asked.Text.size() - question.size()), question);
    const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
    EXPECT_EQ(chip.Rom, c.programmed ? rig.ImageRom() : used);
    EXPECT_EQ(rig.Sent(std::string(1, pcErase)), c.programmed);
    EXPECT_EQ(fm.Ctl.CountLabel.Caption, c.programmed ? "Done 1  Failed 0" : "Done 0  Failed 0");
    if (!c.goesOn) {
      rig.ExpectEnded();
      EXPECT_EQ(fm.Engine.Outcome().Kind, TOutcomeKind::Cancelled);
      EXPECT_FALSE(fm.Engine.Outcome().PartlyWritten);
      EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 200, 1000}));  // the reset
      rig.Settle();
      EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
      EXPECT_TRUE(fm.Ctl.ButtonPanelEnabled);
      rig.Remove();
      rig.NewChipOnTray();
      rig.Insert();  // starts nothing
      EXPECT_EQ(rig.H.View.Messages.size(), 1u);
      EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
      continue;
    }
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitRemoval);
    EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
    rig.Remove();
    rig.NewChipOnTray();
    rig.Insert();
    rig.Remove();
    EXPECT_EQ(fm.Ctl.CountLabel.Caption, c.counts);
    EXPECT_EQ(fm.Ctl.AutoLabel.Caption, c.programmed ? "Auto 2" : "Auto 1");
    const std::vector<TSimChip> removed = rig.Removed();
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1].Rom, rig.ImageRom());
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  }
  // Outside the mode: the same chip, the question as ever.
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  fm.Chip.FFlashChip = true;
  rig.NewChipOnTray([&](TSimBoard& b) { b.Tray.back().Rom = used; });
  rig.Insert();
  rig.H.View.Answers = {mrNo};
  fm.ProgButtClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNo);
  EXPECT_EQ(rig.Sim->Look([](const TSimBoard& b) { return b.Chip.Rom; }), used);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
}

namespace {

// The Options menu opens for "Auto Program" alone.
void ExpectOnlyAutoProgramUsable(const TMainControls& c) {
  EXPECT_TRUE(c.Options1.Enabled);
  EXPECT_TRUE(c.AutoProgram.Enabled);
  for (const TMenuItem* item : {&c.EditHEXCode1, &c.Edit1, &c.FuseValue1, &c.ReadCalibrationWords1, &c.ReadChipID1,
                                &c.IgnoreBlankCheck1, &c.VerifyAll1, &c.FlyWindow1, &c.AutoUpdateFiles1, &c.ICSPMode1,
                                &c.CalProgramOptions1, &c.EepLineMode, &c.Production1})
    EXPECT_FALSE(item->Enabled) << item->Caption;
  EXPECT_FALSE(c.File1.Enabled);
  EXPECT_FALSE(c.Programmer1.Enabled);
  EXPECT_FALSE(c.Help1.Enabled);
}

void ExpectEveryOptionUsable(const TMainControls& c) {
  for (const TMenuItem* item : {&c.Options1, &c.EditHEXCode1, &c.Edit1, &c.FuseValue1, &c.ReadCalibrationWords1,
                                &c.ReadChipID1, &c.IgnoreBlankCheck1, &c.VerifyAll1, &c.FlyWindow1, &c.AutoUpdateFiles1,
                                &c.ICSPMode1, &c.AutoProgram, &c.CalProgramOptions1, &c.EepLineMode, &c.Production1})
    EXPECT_TRUE(item->Enabled) << item->Caption;
}

}  // namespace

TEST(AutoProgram, ItsMenuItemStaysUsableWhileTheModeRunsAndSwitchesItOff) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  ASSERT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  ExpectOnlyAutoProgramUsable(fm.Ctl);
  // Also while a chip is being programmed.
  bool looked = false;
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::ProgramRomData || looked) return;
    looked = true;
    ExpectOnlyAutoProgramUsable(fm.Ctl);
  });
  rig.NewChipOnTray();
  rig.Insert();
  EXPECT_TRUE(looked);
  ASSERT_EQ(fm.Engine.Step(), TStep::WaitRemoval);
  ExpectOnlyAutoProgramUsable(fm.Ctl);
  // Switched off while the board waits for the chip to come out.
  fm.AutoProgramClick();
  rig.ExpectEnded();
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  ExpectEveryOptionUsable(fm.Ctl);
  EXPECT_TRUE(fm.Ctl.ButtonPanelEnabled);
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 200}));
}

// Switched off while a chip is being written: that chip is finished, reported
// as a Program command reports it, and the mode then ends at idle.
TEST(AutoProgram, SwitchedOffDuringAChipFinishesThatChipFirst) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  bool switched = false;
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::ProgramRomData || switched || fm.Engine.TransferCount() < 0x20) return;
    switched = true;
    fm.AutoProgramClick();
    EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
    EXPECT_TRUE(fm.FlyForm.ProgButt.Visible);
    EXPECT_FALSE(fm.Ctl.Options1.Enabled);  // the plain lock of an operation
  });
  rig.NewChipOnTray();
  rig.Insert();
  ASSERT_TRUE(switched);
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Programming complete."});
  const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
  EXPECT_EQ(chip.Rom, rig.ImageRom());
  EXPECT_EQ(chip.Config[0], 0x3FF1);
  EXPECT_FALSE(rig.Sent(std::string(pcWaitRemove)));
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  rig.ExpectEnded();
  ExpectEveryOptionUsable(fm.Ctl);
  EXPECT_TRUE(fm.Ctl.ButtonPanelEnabled);
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 200}));  // no reset
}

// The closing "Programming complete" of each core's last step is left out
// while the mode runs: chip follows chip without a word.
TEST(AutoProgram, NoCompletionMessageForAnyCore) {
  for (const char* name : {"16F84A", "16F73", "18F452"}) {
    SCOPED_TRACE(name);
    SimBoardRig rig;
    rig.UseShippedChipFile();
    TProjFm& fm = rig.Start();
    fm.FSimFollowsSelection = true;
    ASSERT_TRUE(rig.SelectChip(name));
    FillImageWithCode(fm);
    ASSERT_TRUE(SwitchOnOverAnEmptySocket(rig));
    InsertNewChip(rig);
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitRemoval);
    EXPECT_EQ(rig.H.View.Texts(), TStringList{});
    const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
    EXPECT_EQ(chip.Config[0], fm.Config.FFuse[1]);
  }
}

// A chip without ROM ends its programming at the EEPROM read-back, and there
// "Programming complete." is shown even while automatic programming runs;
// the cycle goes on once it is answered.
TEST(AutoProgram, AChipWithoutRomIsStillGreetedWithProgrammingComplete) {
  SimBoardRig rig;
  TProjFm& fm = rig.Start();
  fm.FSimFollowsSelection = true;
  rig.Select(TestChip{"EEONLY", 0, 0x80, 6, 0x3FFF});
  FillImageWithCode(fm);
  ASSERT_TRUE(SwitchOnOverAnEmptySocket(rig));
  for (size_t chip = 1; chip <= 2; ++chip) {
    SCOPED_TRACE(chip);
    InsertNewChip(rig);
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitRemoval);
    EXPECT_EQ(rig.H.View.Texts(), TStringList(chip, "Programming complete."));
    EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "Auto " + std::to_string(chip));
    const TSimChip inSocket = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
    EXPECT_EQ(inSocket.Eeprom, std::vector<uint8_t>(0x80, 90));
    rig.Board([](TSimBoard& b) { b.RemoveChip(); });
    rig.Settle();
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  }
}

TEST(AutoProgram, AProgramCommandThatStopsLeavesTheModeWaitingForTheUser) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  fm.Chip.FCpWarn = true;
  rig.H.View.Answers = {mrNo};
  rig.SwitchOn();
  rig.NewChipOnTray();
  rig.Insert();
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
  EXPECT_EQ(rig.Commands().back(), std::string(pcWaitInsert));
  fm.CanButtClick();
  rig.ExpectEnded();
}

TEST(AutoProgram, CancelWhileWaitingResetsAtOnceAndEndsTheMode) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  ASSERT_EQ(fm.Engine.Step(), TStep::WaitInsertion);
  fm.CanButtClick();
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));  // the reset came at once
  rig.ExpectEnded();
  EXPECT_FALSE(fm.Engine.Cancelled());
  rig.Settle();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  EXPECT_TRUE(fm.Ctl.ButtonPanelEnabled);
  // A chip inserted now starts nothing.
  rig.Insert();
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_TRUE(rig.H.View.Messages.empty());
}

TEST(AutoProgram, SwitchingOffReturnsToIdleWithoutAReset) {
  AutoRig rig;
  TProjFm& fm = *rig.Fm;
  rig.SwitchOn();
  fm.AutoProgramClick();
  rig.ExpectEnded();
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_TRUE(fm.Ctl.ButtonPanelEnabled);
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});
}

TEST(AutoProgram, AnEmptyImageOrIcspModeIsSaidFirst) {
  {
    AutoRig rig;
    rig.Fm->Image.FRomData.clear();
    rig.SwitchOn();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Nothing to program"});
    EXPECT_FALSE(rig.Fm->Ctl.AutoProgram.Checked);
    EXPECT_EQ(rig.Fm->Engine.Step(), TStep::Idle);
  }
  {
    AutoRig rig;
    rig.Fm->Image.FRomData.clear();
    rig.Fm->Image.FEepromData = {1};  // EEPROM alone is something to program
    rig.Fm->Ctl.ICSPMode1.Checked = true;
    rig.SwitchOn();
    EXPECT_EQ(rig.H.View.Texts(),
              std::vector<std::string>{"Auto Program Mode may not work correctly when ICSP is enabled."});
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
    EXPECT_TRUE(rig.Fm->Ctl.AutoProgram.Checked);
    EXPECT_EQ(rig.Fm->Engine.Step(), TStep::WaitInsertion);
  }
}

TEST(AutoProgram, AWrongReplyWhileWaitingIsADataErrorThatEndsTheMode) {
  AutoRig rig;
  rig.Board([](TSimBoard& b) { b.Faults.Replies[std::string(pcWaitInsert)] = "PX"; });
  rig.SwitchOn();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
  rig.ExpectEnded();
}

TEST(SimulatedOperator, TakesTheChipOutAndPutsAFreshOneIn) {
  TSimulatedBoard sim(1);
  sim.With([](TSimBoard& b) {
    b.Receive(std::string(pcInitialise) + std::string("\x00\x10\x00\x04\x06\x01\x00\x00\x00\x00\x00", 11));
    b.Chip.Rom = std::vector<uint16_t>(16, 0x1234);
    b.Chip.Rom.back() = 0x3448;  // the factory calibration word
    b.Chip.ChipId = 0x0FC3;
    b.Receive(std::string(1, pcQuit));
  });
  sim.SetOperator(std::chrono::milliseconds(5));
  auto waitFor = [&](const std::function<bool(const TSimBoard&)>& done) {
    for (int i = 0; i < 500 && !sim.Look(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return sim.Look(done);
  };
  sim.With([](TSimBoard& b) { b.Receive(std::string(pcWaitRemove)); });
  ASSERT_TRUE(waitFor([](const TSimBoard& b) { return !b.ChipPresent; }));
  sim.With([](TSimBoard& b) { b.Receive(std::string(pcWaitInsert)); });
  ASSERT_TRUE(waitFor([](const TSimBoard& b) { return b.ChipPresent; }));
  const TSimBoard board = sim.Look([](const TSimBoard& b) { return b; });
  ASSERT_EQ(board.Removed.size(), 1u);
  EXPECT_EQ(board.Removed[0].Rom[0], 0x1234);
  std::vector<uint16_t> fresh(16, 0x3FFF);
  fresh.back() = 0x3448;
  EXPECT_EQ(board.Chip.Rom, fresh);
  EXPECT_EQ(board.Chip.ChipId, 0x0FC3);
}

TEST(SimulatedOperator, NobodyAtTheSocketUnlessAsked) {
  TSimBoard b(1);
  b.Receive(std::string(pcWaitRemove));
  EXPECT_EQ(b.TakeOutput(), "PA");
  EXPECT_TRUE(b.AwaitingRemove());
  b.Tray.push_back(TSimChip{});
  b.Tray.back().ChipId = 0x0561;
  b.RemoveChip();
  EXPECT_EQ(b.TakeOutput(), "Y");
  b.Receive(std::string(pcWaitInsert));
  b.InsertChip();
  EXPECT_EQ(b.TakeOutput(), "PAY");
  EXPECT_EQ(b.Chip.ChipId, 0x0561);  // the tray's chip went in
  EXPECT_TRUE(b.Tray.empty());
}

// A USB adapter may hand "PA" over in pieces, or "PA" together with the "Y"
// of a chip already in the socket: the chip is programmed all the same.
TEST(AutoProgram, WaitRepliesInPiecesOrJoinedStillProgramTheChip) {
  for (const bool joined : {false, true}) {
    SCOPED_TRACE(joined ? "joined" : "in pieces");
    AutoRig rig;
    TProjFm& fm = *rig.Fm;
    rig.NewChipOnTray([joined](TSimBoard& b) {
      if (joined) {
        b.InsertChip();
        b.Faults.Unsupported.insert(std::string(pcWaitInsert));
      } else {
        b.Faults.Trickle = {std::string(pcWaitInsert), std::string(pcWaitRemove)};
      }
    });
    rig.SwitchOn();
    if (joined) {
      rig.Sim->Arrive("PAY");
      rig.Settle();
    } else {
      rig.Insert();
    }
    EXPECT_TRUE(rig.H.View.Messages.empty());
    EXPECT_TRUE(fm.Ctl.AutoProgram.Checked);
    const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
    EXPECT_EQ(chip.Rom, rig.ImageRom());
    EXPECT_EQ(chip.Config[0], 0x3FF1);
    EXPECT_EQ(fm.Engine.Step(), TStep::WaitRemoval);  // the board waits for the chip to go
  }
}
