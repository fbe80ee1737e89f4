// Blank check and erase with the simulated board: the sequences on the engine
// alone (the result text, erasing with the chip's own calibration word and
// bandgap bits written back), the erase dialog and its warning on the controller.
#include <gtest/gtest.h>

#include "ChipChoice.h"
#include "EngineRig.h"
#include "SimBoardRig.h"
#include "app/TEraseFm.h"
#include "protocol/WireProtocol.h"

namespace {

// Faults, Sent and LastCommands are keyed by strings, so a single command code is wrapped as a
// string of length one.
std::string Cmd(char c) { return std::string(1, c); }
const std::string kDataError = "Received data error.\r\rAbout to apply reset...";

// An erased chip in the socket, with its factory calibration where it has one.
void SetErasedChip(TSimBoard& b, const TChipRecord& chip, int calibrationWord) {
  // The erased word depends on the chip, so the fill value comes from its record.
  b.Chip.Rom.assign(chip.FRomSize, static_cast<uint16_t>(chip.FRomBlank));
  // The calibration word is the last ROM word. A negative argument leaves it blank, and it must be
  // negative for a chip whose ROM size is 0, because back() on an empty vector is undefined.
  if (calibrationWord >= 0) b.Chip.Rom.back() = static_cast<uint16_t>(calibrationWord);
  b.Chip.Eeprom.assign(chip.FEepromSize, 0xFF);
  // FFuseBlank counts configuration words from 1 while Config counts from 0, so Config[0] takes
  // FFuseBlank[1] and Config[6] takes FFuseBlank[7].
  for (int i = 0; i < 7; ++i) b.Chip.Config[i] = static_cast<uint16_t>(chip.FFuseBlank[i + 1]);
  b.Chip.ChipId = static_cast<uint16_t>(chip.FChipId);
}

// The engine on a board with an erased chip.
struct BlankRig : EngineRig {
  explicit BlankRig(const std::string& name, int calibrationWord = -1) : BlankRig(ShippedChip(name), calibrationWord) {}
  explicit BlankRig(const TestChip& chip) : BlankRig(ChipOfShape(chip), -1) {}
  // Chip must be set before Change runs, because SetErasedChip reads its sizes and blank values. A
  // test that alters rig.Chip afterwards does not refill the simulated chip, which keeps the
  // contents made here.
  BlankRig(const TChipChoice& choice, int calibrationWord) {
    Chip = choice.Chip;
    Options = choice.Options;
    Change([&](TSimBoard& b) { SetErasedChip(b, Chip, calibrationWord); });
    EXPECT_TRUE(Connect());
  }
  void BlankCheck() {
    // StartBlankCheck only begins the sequence; Settle lets it run on, so a caller can look at
    // messages, step and commands right after this method returns.
    Run([this] { Engine.StartBlankCheck(Options); });
    Settle();
  }
  void Erase() {
    Run([this] { Engine.StartErase(Options); });
    Settle();
  }
  // Matches the whole text, not a part of it, and ignores other messages. Tests that allow exactly
  // one message compare Host.Messages as a whole instead.
  bool Shown(const std::string& text) {
    for (const std::string& m : Host.Messages)
      if (m == text) return true;
    return false;
  }
};

// The controller with the shipped chip list and an erased chip in the socket.
struct DialogRig : SimBoardRig {
  // The chip file has to be in use before Start and SelectChip, and the chip has to be selected
  // before its record is copied from the form, since that record shapes the simulated chip.
  explicit DialogRig(const std::string& name, int calibrationWord = -1) {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip(name)) << name;
    const TChipRecord chip = Fm->Chip;
    Board([&](TSimBoard& b) { SetErasedChip(b, chip, calibrationWord); });
  }
  // The erase dialog closes with the given result and choice.
  void Choose(bool erase, TModalResult result = mrOk) {
    // The handler runs later, when the dialog opens, so it captures both arguments by value;
    // references would dangle once Choose has returned.
    H.View.OnShowModal = [erase, result](TForm& form) {
      // The cast to a reference throws when some other form is shown, so a wrong dialog fails the
      // test.
      auto& dialog = dynamic_cast<TEraseFm&>(form);
      EXPECT_TRUE(dialog.Echeck.Checked);  // the check is offered first
      dialog.Echeck.Checked = !erase;
      dialog.Echip.Checked = erase;
      return result;
    };
  }
  void Blank() {
    Fm->BlankButtClick();
    Settle();
  }
};

// The header ends in two line breaks, and the result lines that follow are separated by one each
// without a trailing one.
std::string Results(const std::string& lines) { return "Blank Results: \r\r" + lines; }

}  // namespace

// Each case starts from an erased chip, applies its own write and compares the complete report, so
// a missing or surplus line fails as surely as a wrong verdict.
TEST(BlankCheck, ResultTextsOfErasedAndWrittenChips) {
  struct Case {
    const char* chip;
    int calibrationWord;
    std::function<void(TSimChip&)> write;
    std::string text;
  };
  // In the first case 0x21FF differs from a word such as 0x31FF only in bits 13 and 12, the
  // bandgap bits, and the fuses still count as erased. In the third case 0x31FE has bit 0 cleared,
  // which is enough for "Not Erased". A last ROM word of 0x3FFF is blank itself, hence "including
  // calibration ROM".
  const Case cases[] = {
      // 14-bit flash with EEPROM, calibration word and bandgap bits (which do not count).
      {"12F675", 0x3448, [](TSimChip& c) { c.Config[0] = 0x21FF; },
       Results("ROM = Erased (except calibration ROM)\rEEPROM = Erased\rID = Erased\rFuse = Erased")},
      {"12F675", 0x3FFF, nullptr,
       Results("ROM = Erased (including calibration ROM)\rEEPROM = Erased\rID = Erased\rFuse = Erased")},
      {"12F675", 0x3448,
       [](TSimChip& c) {
         // One cell in each area is written, so all four verdicts must turn at once; a check that
         // stopped at the first written area would not give this text.
         c.Rom[5] = 0;
         c.Eeprom[0x7F] = 0;
         c.Id[7] = 0;
         c.Config[0] = 0x31FE;
       },
       Results("ROM = Not Erased\rEEPROM = Not Erased\rID = Not Erased\rFuse = Not Erased")},
      // 14-bit without EEPROM; a second configuration word counts.
      {"16F737", -1, nullptr, Results("ROM = Erased\rID = Erased\rFuse = Erased")},
      {"16F737", -1, [](TSimChip& c) { c.Config[1] = 0x3FFE; },
       Results("ROM = Erased\rID = Erased\rFuse = Not Erased")},
      // 12-bit: no ID line, except for core type 12.
      {"12C508", 0x0C10, nullptr, Results("ROM = Erased (except calibration ROM)\rFuse = Erased")},
      {"12F508", 0x0C10, [](TSimChip& c) { c.Id[0] = 0x0E; },
       Results("ROM = Erased (except calibration ROM)\rID = Not Erased\rFuse = Erased")},
      // 16-bit: seven words against their own erased values.
      {"18F452", -1, nullptr, Results("ROM = Erased\rEEPROM = Erased\rID = Erased\rFuse = Erased")},
      {"18F452", -1, [](TSimChip& c) { c.Config[6] = 0x400E; },
       Results("ROM = Erased\rEEPROM = Erased\rID = Erased\rFuse = Not Erased")},
  };
  for (const Case& c : cases) {
    BlankRig rig(c.chip, c.calibrationWord);
    // A nullptr in the table makes an empty std::function, and calling that would throw.
    if (c.write) rig.Change([&](TSimBoard& b) { c.write(b.Chip); });
    // The image is copied before the check to show that checking the chip leaves the loaded
    // program alone.
    const TRomWords rom = rig.Image.FRomData;
    rig.BlankCheck();
    // Comparing the whole list proves there was exactly one message. It is an ASSERT because the
    // next check reads element 0.
    ASSERT_EQ(rig.Host.Messages, std::vector<std::string>{c.text}) << c.chip;
    EXPECT_EQ(rig.Host.MessageTypes[0], mtInformation);
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    EXPECT_TRUE(rig.Host.ReadyShown);
    EXPECT_EQ(rig.Image.FRomData, rom);
    EXPECT_EQ(rig.SimChip().Rom.size(), static_cast<size_t>(rig.Chip.FRomSize));  // nothing erased
  }
}

TEST(BlankCheck, SixteenBitChipEchoesForTheVoltageCommands) {
  BlankRig rig("18F452");
  rig.BlankCheck();
  const std::string echo = Cmd(pcEcho);
  // The extra parentheses keep the commas of the braced list from being taken as macro arguments.
  EXPECT_EQ(rig.LastCommands(5),
            (std::vector<std::string>{Cmd(pcRomBlank), echo, Cmd(pcEepromBlank), echo, Cmd(pcQuit)}));
}

TEST(BlankCheck, ProgressBytesMoveBothBars) {
  BlankRig rig("16F84A");  // 1K words: three "B" before the verdict
  rig.Change([](TSimBoard& b) { b.Faults.Trickle.insert(Cmd(pcRomBlank)); });
  std::vector<int> positions;
  // Zero positions are skipped, so a reset of the bar does not count. Two steps are accepted
  // because the final position belongs to the verdict: the three "B" give 256, 512 and 768, and
  // 1024 is the full ROM size.
  rig.AfterEachNotification([&] {
    if ((rig.Engine.Step() == TStep::BlankRomResult || rig.Engine.Step() == TStep::BlankEeprom) &&
        rig.Host.Progress > 0)
      positions.push_back(rig.Host.Progress);  // one position for the window's bar and the fly form's
  });
  rig.BlankCheck();
  EXPECT_EQ(positions, (std::vector<int>{256, 512, 768, 1024}));
}

// No dialog handler is installed here: for this chip the button leads straight to the check and
// its report.
TEST(BlankCheck, OneTimeProgrammableChipNeverShowsTheEraseDialog) {
  DialogRig rig("12C508", 0x0C10);
  rig.Blank();
  EXPECT_TRUE(rig.H.View.ShownDialogs.empty());
  EXPECT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{Results("ROM = Erased (except calibration ROM)\rFuse = Erased")});
}

// With a ROM size of 0 the ROM command is left out altogether, and the report has no ROM, ID or
// Fuse line.
TEST(BlankCheck, FlashChipWithoutRomChecksOnlyItsEeprom) {
  BlankRig rig(TestChip{"EEONLY", 0, 0x80, 6, 0x3FFF});
  rig.Chip.FFlashChip = true;
  rig.BlankCheck();
  // The EEPROM line keeps its own line break after the header.
  EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{Results("\rEEPROM = Erased")});
  EXPECT_FALSE(rig.Sent(Cmd(pcRomBlank)));
}

TEST(BlankCheck, CancelledDialogOrDeclinedWarningSendsNothing) {
  DialogRig rig("16F84A");
  // Counted after the rig is set up, so that commands sent while starting and selecting the chip
  // do not matter.
  const size_t before = rig.Commands().size();
  rig.Choose(true, mrCancel);
  rig.Blank();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(rig.Fm->Ctl.ProgressBar1.Max, 0x400);  // sized for the ROM before the dialog
  // This replaces the cancelling handler. The dialog is now accepted, and the warning becomes the
  // point where the user backs out.
  rig.Choose(true);
  rig.H.View.Answers = {mrNo};
  rig.Blank();
  // One text for two passes: cancelling the dialog ended the first pass before the warning was
  // asked.
  EXPECT_EQ(rig.H.View.Texts(),
            std::vector<std::string>{"This will totally erase the chip.\r\rDo you wish to continue?"});
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNo);
  EXPECT_EQ(rig.Commands().size(), before);
}

// The dialog's choice reaches the erase, after the warning.
TEST(BlankCheck, ChosenEraseIsConfirmedAndRuns) {
  DialogRig rig("16F84A");
  rig.Board([](TSimBoard& b) { b.Chip.Rom[0] = 0; });
  rig.Choose(true);
  // The warning offers Yes and No, and only this Yes lets the erase go ahead.
  rig.H.View.Answers = {mrYes};
  rig.Blank();
  EXPECT_EQ(rig.H.View.Texts(),
            (std::vector<std::string>{"This will totally erase the chip.\r\rDo you wish to continue?",
                                      "Chip has been erased"}));
  EXPECT_TRUE(rig.Sent(Cmd(pcErase)));
}

TEST(Erase, CalibrationChipGetsItsOwnOscalAndBandgapBack) {
  // The erased configuration word 1 keeps its low 12 bits and takes the
  // chip's bandgap bits.
  struct Case {
    int blockWord1, restored;
  };
  // The restored word is the chip's bits 13 and 12 joined to the erased low 12 bits: 0x31F4 &
  // 0x3000 is 0x3000, plus 0x0FFF gives 0x3FFF; 0x01F4 has 00 there, so 0x0FFF remains.
  for (const Case c : {Case{0x31F4, 0x3FFF}, Case{0x01F4, 0x0FFF}}) {
    BlankRig rig("12F675", 0x3448);
    // Setting the erased word here makes the expected low 12 bits all ones, whatever the shipped
    // list holds.
    rig.Chip.FFuseBlank[1] = 0x3FFF;
    rig.Change([&](TSimBoard& b) {
      b.Chip.Config[0] = static_cast<uint16_t>(c.blockWord1);
      // Written cells in ROM and EEPROM show that the erase reached both; on a chip already blank
      // these checks would prove nothing.
      b.Chip.Rom[3] = 0x1234;
      b.Chip.Eeprom[3] = 0x12;
    });
    rig.Erase();
    ASSERT_EQ(rig.Host.Messages, std::vector<std::string>{"Chip has been erased"});
    EXPECT_EQ(rig.Host.MessageTypes[0], mtInformation);
    const TSimChip chip = rig.SimChip();
    EXPECT_EQ(chip.Rom[3], 0x3FFF);
    EXPECT_EQ(chip.Eeprom[3], 0xFF);
    // The last word survives only because it is written back after the erase; the erase itself
    // leaves it at the blank value, as the failing write-back cases show.
    EXPECT_EQ(chip.Rom.back(), 0x3448);
    EXPECT_EQ(chip.Config[0], c.restored);
    // The order matters: the calibration can only be written after the erase that would wipe it,
    // with the voltages cycled in between and switched off before the quit.
    EXPECT_EQ(rig.LastCommands(5),
              (std::vector<std::string>{Cmd(pcErase), Cmd(pcCycleVoltages), Cmd(pcWriteCalibration), Cmd(pcVoltagesOff),
                                        Cmd(pcQuit)}));
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  }
}

// This core type uses another command, pcWriteCalibration2, which brings back the last ROM word
// together with the second configuration word, Config[1].
TEST(Erase, CoreTypeTwelveWritesBackTheBlockWordTwo) {
  BlankRig rig("12F508", 0x0C52);
  rig.Change([](TSimBoard& b) { b.Chip.Config[1] = 0x0123; });
  rig.Erase();
  EXPECT_TRUE(rig.Shown("Chip has been erased"));
  EXPECT_TRUE(rig.Sent(Cmd(pcWriteCalibration2)));
  EXPECT_EQ(rig.SimChip().Rom.back(), 0x0C52);
  EXPECT_EQ(rig.SimChip().Config[1], 0x0123);
}

// The reply tells the failures apart: "C" means the calibration word was not written, "F" that
// only the bandgap bits failed. The wording also depends on the chip, as core type 12 has no
// bandgap to mention.
TEST(Erase, FailedWriteBackIsReported) {
  struct Case {
    const char* chip;
    int calibrationWord;
    const char* reply;
    const char* message;
    bool calibrationKept;
  };
  const Case cases[] = {
      {"12F675", 0x3448, "C", "Error writing new Calibration and BandGap", false},
      {"12F675", 0x3448, "F", "Error writing new BandGap", true},
      {"12F508", 0x0C52, "C", "Error writing new Calibration", false},
  };
  for (const Case& c : cases) {
    BlankRig rig(c.chip, c.calibrationWord);
    // The canned reply must be filed under the command this core type really sends, or it would
    // never be used and the write-back would succeed.
    const char command = rig.Chip.FCoreType == 12 ? pcWriteCalibration2 : pcWriteCalibration;
    rig.Change([&](TSimBoard& b) { b.Faults.Replies[Cmd(command)] = c.reply; });
    rig.Erase();
    ASSERT_EQ(rig.Host.Messages, std::vector<std::string>{c.message}) << c.chip;
    EXPECT_EQ(rig.Host.MessageTypes[0], mtError);
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    // The chip is erased all the same.
    EXPECT_EQ(rig.SimChip().Rom.back(), c.calibrationKept ? c.calibrationWord : rig.Chip.FRomBlank);
  }
}

TEST(Erase, FlashChipWithoutCalibrationOrWithoutRom) {
  BlankRig rig("16F84A");
  rig.Change([](TSimBoard& b) { b.Chip.Rom[0] = 0; });
  rig.Erase();
  EXPECT_TRUE(rig.Shown("Chip has been erased"));
  EXPECT_EQ(rig.SimChip().Rom[0], 0x3FFF);
  EXPECT_FALSE(rig.Sent(Cmd(pcWriteCalibration)));

  // Without ROM the board counts 256 bytes per "C" while it erases.
  BlankRig eeprom(TestChip{"EEONLY", 0, 0x300, 6, 0x3FFF});
  eeprom.Chip.FFlashChip = true;
  // Dirtying the last byte shows that the erase covers the whole EEPROM and not just its first
  // blocks.
  eeprom.Change([](TSimBoard& b) { b.Chip.Eeprom[0x2FF] = 0; });
  std::vector<int> positions;
  eeprom.AfterEachNotification([&] {
    if (eeprom.Engine.Step() == TStep::EraseEepromProgress && eeprom.Host.Progress > 0)
      positions.push_back(eeprom.Host.Progress);
  });
  eeprom.Erase();
  EXPECT_EQ(positions, (std::vector<int>{256, 512, 768}));
  EXPECT_EQ(eeprom.Host.ProgressMax, 0x300);
  EXPECT_TRUE(eeprom.Shown("Chip has been erased"));
  EXPECT_EQ(eeprom.SimChip().Eeprom[0x2FF], 0xFF);
}

// Wrong replies cover an unknown byte at once, an unknown byte after valid progress ("BBX") and a
// surplus byte behind an otherwise short answer ("YY"). Each must end in the data error with the
// engine idle again.
TEST(BlankAndErase, WrongRepliesAreDataErrors) {
  struct Case {
    const char* chip;
    bool erase;
    char command;
    const char* reply;
  };
  const Case cases[] = {
      {"16F84A", false, pcRomBlank, "Z"},        {"16F84A", false, pcRomBlank, "BBX"},
      {"16F84A", false, pcEepromBlank, "Z"},     {"12F675", true, pcErase, "N"},
      {"12F675", true, pcCycleVoltages, "?"},    {"12F675", true, pcWriteCalibration, "YY"},
      {"12F675", true, pcWriteCalibration, "Z"}, {"16F84A", true, pcErase, "Q"},
  };
  for (const Case& c : cases) {
    // On the 16F84A the word 0x3448 merely fills the last ROM cell; the canned reply decides the
    // result, not the chip's contents.
    BlankRig rig(c.chip, 0x3448);
    rig.Change([&](TSimBoard& b) { b.Faults.Replies[Cmd(c.command)] = c.reply; });
    if (c.erase)
      rig.Erase();
    else
      rig.BlankCheck();
    // The command is printed as a number because its code need not be a printable character.
    EXPECT_TRUE(rig.Shown(kDataError)) << c.chip << " " << int(c.command) << " " << c.reply;
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  }
  // Two progress bytes together while a chip without ROM erases.
  BlankRig rig(TestChip{"EEONLY", 0, 0x300, 6, 0x3FFF});
  rig.Chip.FFlashChip = true;
  // Single "C" bytes are valid progress here, but two arriving in one piece are refused, even with
  // a "Y" behind them.
  rig.Change([](TSimBoard& b) { b.Faults.Replies[Cmd(pcErase)] = "CCY"; });
  rig.Erase();
  EXPECT_TRUE(rig.Shown(kDataError));
}
