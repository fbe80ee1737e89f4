// Programming chips of each core family on the simulated board, and reading
// them back; the Program command's checks; command-line programming runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "ChipChoice.h"
#include "EngineRig.h"
#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

std::string Cmd(char c) { return std::string(1, c); }

// The rig's board holds the chip the user selects, as a "sim" port's does.
struct ProgramRig : SimBoardRig {
  explicit ProgramRig(const std::string& name) {
    UseShippedChipFile();
    Start();
    Fm->FSimFollowsSelection = true;
    EXPECT_TRUE(SelectChip(name)) << name;
  }
  explicit ProgramRig(const TestChip& chip) {
    Start();
    Fm->FSimFollowsSelection = true;
    Select(chip);
  }

  // An image of recognisable words and bytes, with configuration words that
  // are not all erased (so no fuse question) and an ID.
  void FillImage() {
    TProjFm& fm = *Fm;
    fm.Image.FRomData.clear();
    for (int a = 0; a < fm.Chip.FRomSize; ++a) fm.Image.FRomData.push_back((a * 37 + 5) & fm.Chip.FRomBlank);
    if (fm.Chip.FCalWord && fm.Chip.FRomSize > 0)
      fm.Image.FRomData.back() = (fm.Chip.FRomBlank == kBlank12 ? 0x0C20 : 0x3420);
    fm.Image.FEepromData.clear();
    for (int a = 0; a < fm.Chip.FEepromSize; ++a) fm.Image.FEepromData.push_back((a * 7 + 1) & 0xFF);
    for (int n = 1; n <= 7; ++n) fm.Config.FFuse[n] = fm.Chip.FFuseBlank[n] & ~(n == 1 ? 0x0009 : 0x0100);
    fm.FuseEditFM.IDedit.Text = fm.Chip.Family() == TCoreFamily::Bit16 ? "12AB34EF" : "12AB";
  }
  void Program() {
    Fm->ProgButtClick();
    // The largest chips take seconds under a loaded machine; quiet ends it early.
    Settle(10000);
  }
  TSimChip Chip() {
    return Sim->Look([](const TSimBoard& b) { return b.Chip; });
  }
  // A one-time-programmable chip, used before: what it holds stays (a cell
  // that holds a zero keeps it). No question about it is asked.
  void UsedOneTimeChip(const std::function<void(TSimBoard&)>& use) {
    Fm->Chip.FCpWarn = false;
    Fm->Ctl.IgnoreBlankCheck1.Checked = true;
    Fm->PutSelectedChipInSimulatedSocket();
    Board([&](TSimBoard& b) {
      b.Chip.Flash = false;
      use(b);
    });
  }
  // Programming ended without success: the controller is idle and the board
  // back at its prompt with the voltages off.
  void ExpectStoppedUnprogrammed() {
    EXPECT_FALSE(Fm->Engine.ProgramComplete());
    EXPECT_EQ(Fm->Engine.Step(), TStep::Idle);
    EXPECT_TRUE(Sim->Look([](const TSimBoard& b) { return !b.InProgrammingMode() && !b.VoltagesOn(); }));
  }
  size_t Count(const std::string& command) {
    const std::vector<std::string> all = Commands();
    return static_cast<size_t>(std::count(all.begin(), all.end(), command));
  }
};

// The engine with a new chip of the selected kind in the board's socket.
struct EngineProgramRig : EngineRig {
  explicit EngineProgramRig(const std::string& name) : EngineProgramRig(ShippedChip(name)) {}
  explicit EngineProgramRig(const TestChip& chip) : EngineProgramRig(ChipOfShape(chip)) {}
  explicit EngineProgramRig(const TChipChoice& choice) {
    Chip = choice.Chip;
    Options = choice.Options;
    Change([&](TSimBoard& b) { b.Chip = choice.Socket; });
    EXPECT_TRUE(Connect());
  }
  // As the controller's rig fills its image.
  void FillImage() {
    Image.FRomData.clear();
    for (int a = 0; a < Chip.FRomSize; ++a) Image.FRomData.push_back((a * 37 + 5) & Chip.FRomBlank);
    if (Chip.FCalWord && Chip.FRomSize > 0) Image.FRomData.back() = (Chip.FRomBlank == kBlank12 ? 0x0C20 : 0x3420);
    Image.FEepromData.clear();
    for (int a = 0; a < Chip.FEepromSize; ++a) Image.FEepromData.push_back((a * 7 + 1) & 0xFF);
    for (int n = 1; n <= 7; ++n) Config.FFuse[n] = Chip.FFuseBlank[n] & ~(n == 1 ? 0x0009 : 0x0100);
    Options.IdText = Chip.Family() == TCoreFamily::Bit16 ? "12AB34EF" : "12AB";
  }
  void Program() {
    Run([this] { Engine.StartProgram(Options); });
    // The largest chips take seconds under a loaded machine; quiet ends it early.
    Settle(10000);
  }
  // A one-time-programmable chip, used before: what it holds stays. The image
  // holds its calibration word, as the window's calibration check leaves it.
  void UsedOneTimeChip(const std::function<void(TSimBoard&)>& use) {
    Options.IgnoreBlankCheck = true;
    if (Chip.FCalWord && !Image.FRomData.empty()) Image.FRomData.back() = SimChip().Rom.back();
    Change([&](TSimBoard& b) {
      b.Chip.Flash = false;
      use(b);
    });
  }
  void ExpectStoppedUnprogrammed() {
    EXPECT_FALSE(Engine.ProgramComplete());
    EXPECT_EQ(Engine.Step(), TStep::Idle);
    EXPECT_TRUE(Board->Look([](const TSimBoard& b) { return !b.InProgrammingMode() && !b.VoltagesOn(); }));
  }
  size_t Count(const std::string& command) {
    const std::vector<std::string> all = Commands();
    return static_cast<size_t>(std::count(all.begin(), all.end(), command));
  }
};

}  // namespace

// ---- Transfer sizes ----

TEST(ProgramSizes, TrailingBlanksAreNotSentAndCountsAreRounded) {
  struct Case {
    const char* what;
    bool calWord;
    int lastUsedWord, eepromUsed;
    int romSize, eepromSize;
  };
  const Case cases[] = {
      {"1048 words raised to 1056; 101 bytes made even", false, 1047, 101, 1056, 102},
      {"a calibration word keeps every word", true, 1047, 101, 2048, 102},
      {"an even byte count stays", false, 31, 64, 32, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    TProjFm& fm = h.Start();
    fm.Chip.FRomSize = 2048;
    fm.Chip.FRomBlank = kBlank14;
    fm.Chip.FCalWord = c.calWord;
    fm.Chip.FEepromSize = 128;
    fm.Image.FRomData.assign(2048, 16383);
    for (int a = 0; a <= c.lastUsedWord; ++a) fm.Image.FRomData[a] = 1;
    fm.Image.FEepromData.assign(128, 255);
    for (int a = 0; a < c.eepromUsed; ++a) fm.Image.FEepromData[a] = 0;
    fm.Engine.SetProgrammingDataSize();
    EXPECT_EQ(fm.Engine.RomProgramSize(), c.romSize);
    EXPECT_EQ(fm.Engine.EepromProgramSize(), c.eepromSize);

    // A chip without ROM or EEPROM sends nothing, not an earlier chip's count.
    fm.Chip.FRomSize = fm.Chip.FEepromSize = 0;
    fm.Engine.SetProgrammingDataSize();
    EXPECT_EQ(fm.Engine.RomProgramSize(), 0);
    EXPECT_EQ(fm.Engine.EepromProgramSize(), 0);
  }
}

// ---- Programming and reading back ----

TEST(Program, EachCoreFamilyReadsBackAsTheImage) {
  struct Case {
    const char* chip;
    TProgramCheck complete;  // the window shows "Programming complete." or, for 16-bit, without the period
    std::vector<char> mustSend;
  };
  const Case cases[] = {
      // 14-bit with EEPROM: ROM, EEPROM, EEPROM read-back, then the configuration.
      {"16F84A", TProgramCheck::Configuration, {pcProgramRom, pcProgramEeprom, pcReadEeprom, pcProgramConfig}},
      // Two configuration words.
      {"16F88", TProgramCheck::Configuration, {pcProgramRom, pcProgramEeprom, pcProgramConfig}},
      // Core type 10 without EEPROM goes from ROM straight to the configuration.
      {"16F73", TProgramCheck::Configuration, {pcProgramRom, pcProgramConfig}},
      // 16-bit: ID first, a full verify, the configuration words last.
      {"18F452",
       TProgramCheck::Configuration16,
       {pcProgramRom, pcProgramEeprom, pcProgramConfig, pcReadRom, pcProgramFuses}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    EngineProgramRig rig(c.chip);
    rig.FillImage();
    const TRomWords rom = rig.Image.FRomData;
    const TEepromBytes eeprom = rig.Image.FEepromData;
    const auto fuse = rig.Config.FFuse;
    const std::string id = rig.Options.IdText;
    rig.Program();
    EXPECT_TRUE(rig.Host.Messages.empty());
    EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{c.complete});
    EXPECT_TRUE(rig.Engine.ProgramComplete());
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    EXPECT_TRUE(rig.Host.ReadyShown);
    for (char command : c.mustSend) EXPECT_EQ(rig.Count(Cmd(command)), 1u) << int(command);
    EXPECT_FALSE(rig.Sent(Cmd(pcErase)));  // a fresh chip is blank

    // The read starts from an empty image, as the window's does.
    rig.Image.FRomData.clear();
    rig.Image.FEepromData.clear();
    rig.Image.FDataChanged = false;
    rig.Run([&] { rig.Engine.StartRead(rig.Options); });
    rig.Settle();
    EXPECT_TRUE(rig.Host.Messages.empty());
    EXPECT_EQ(TRomWords(rig.Image.FRomData.begin(), rig.Image.FRomData.begin() + rig.Chip.FRomSize), rom);
    EXPECT_EQ(rig.Image.FEepromData, eeprom);
    EXPECT_EQ(rig.Config.FFuse[1], fuse[1]);
    if (rig.Chip.FFuseCount == 2) {
      EXPECT_EQ(rig.Config.FFuse[2], fuse[2]);
    }
    if (rig.Chip.Family() == TCoreFamily::Bit16) {
      for (int n = 2; n <= 7; ++n) EXPECT_EQ(rig.Config.FFuse[n], fuse[n]) << n;
    }
    EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{id});
  }
}

TEST(Program, TwelveBitChipKeepsItsFactoryCalibration) {
  ProgramRig rig("12C508");
  TProjFm& fm = *rig.Fm;
  fm.Config.FCalInsertStyle = 1;
  rig.FillImage();
  fm.PutSelectedChipInSimulatedSocket();
  const uint16_t factory = rig.Chip().Rom.back();
  ASSERT_NE(factory, fm.Image.FRomData.back());
  rig.Program();
  // A one-time-programmable chip that holds its calibration word is asked about.
  const TStringList texts = rig.H.View.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "WARNING!\r\rThis device has code protection that cannot be erased.\rDo you wish to continue?");
  EXPECT_NE(texts[1].find("(except calibration ROM)"), std::string::npos);
  EXPECT_EQ(texts[1].substr(texts[1].size() - 32), "\r\rContinue to program this chip?");
  EXPECT_EQ(texts[2], "Programming complete.");
  // The image took the chip's value and the chip kept it.
  EXPECT_EQ(fm.Image.FRomData.back(), factory);
  const TSimChip chip = rig.Chip();
  EXPECT_EQ(chip.Rom.back(), factory);
  EXPECT_EQ(chip.Rom, fm.Image.FRomData);
  EXPECT_EQ(chip.Config[0], fm.Config.FFuse[1]);
}

TEST(Program, CoreTypeTenWithEepromTakesItsConfigurationAfterTheVerifyPass) {
  EngineProgramRig rig(TestChip{"C10", 0x100, 0x40, 10, kBlank14, 0xFFFF, 1});
  rig.FillImage();
  rig.Program();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{TProgramCheck::Configuration});
  const std::vector<std::string> commands = rig.Commands();
  const auto at = [&](char c) { return std::find(commands.begin(), commands.end(), Cmd(c)) - commands.begin(); };
  ASSERT_EQ(rig.Count(Cmd(pcReadRom)), 1u);
  EXPECT_LT(at(pcProgramEeprom), at(pcReadRom));
  EXPECT_LT(at(pcReadRom), at(pcProgramConfig));
  const TSimChip chip = rig.SimChip();
  EXPECT_EQ(chip.Rom, rig.Image.FRomData);
  EXPECT_EQ(chip.Eeprom, rig.Image.FEepromData);
  EXPECT_EQ(chip.Config[0], rig.Config.FFuse[1]);
  EXPECT_FALSE(rig.Engine.ConfigAfterVerify());  // cleared with the return to idle
}

TEST(Program, ChipWithoutRomEndsAfterTheEepromCheck) {
  EngineProgramRig rig(TestChip{"EEONLY", 0, 0x80, 6, kBlank14});
  rig.FillImage();
  rig.Image.FRomData.clear();
  rig.Program();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{TProgramCheck::Eeprom});  // "Programming complete."
  EXPECT_FALSE(rig.Sent(Cmd(pcProgramRom)));
  EXPECT_FALSE(rig.Sent(Cmd(pcProgramConfig)));
  EXPECT_EQ(rig.SimChip().Eeprom, rig.Image.FEepromData);
}

TEST(Program, SixteenBitChipWithoutEepromGetsItsConfigurationWithTheVoltagesOn) {
  // A full image, and one whose code ends at 0xC0 (sent as 0xC0 words).
  for (const int used : {0, 0xC0}) {
    SCOPED_TRACE(used);
    EngineProgramRig rig("18F2515");
    rig.FillImage();
    if (used != 0)
      for (size_t a = used; a < rig.Image.FRomData.size(); ++a) rig.Image.FRomData[a] = rig.Chip.FRomBlank;
    rig.Program();
    EXPECT_TRUE(rig.Host.Messages.empty());
    EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{TProgramCheck::Configuration16});
    const TSimChip chip = rig.SimChip();
    EXPECT_EQ(chip.Rom, rig.Image.FRomData);
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(chip.Config[n - 1], rig.Config.FFuse[n]) << n;
    // Nothing switches the voltages off between the verify pass and the fuses.
    const std::vector<std::string> commands = rig.Commands();
    const auto read = std::find(commands.begin(), commands.end(), Cmd(pcReadRom));
    const auto fuses = std::find(read, commands.end(), Cmd(pcProgramFuses));
    ASSERT_NE(fuses, commands.end());
    EXPECT_EQ(std::find(read, fuses, Cmd(pcVoltagesOff)), fuses);
  }
}

TEST(Program, CoreTypeTenWithoutCodeStillGetsItsIdAndConfiguration) {
  EngineProgramRig rig("16F73");
  rig.FillImage();
  rig.Image.FRomData.assign(rig.Chip.FRomSize, rig.Chip.FRomBlank);
  rig.Program();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{TProgramCheck::Configuration});
  const TSimChip chip = rig.SimChip();
  EXPECT_EQ(chip.Config[0], rig.Config.FFuse[1]);
  EXPECT_EQ(chip.Id[0], 0x1);
  EXPECT_EQ(chip.Id[3], 0xB);
  EXPECT_FALSE(rig.Sent(Cmd(pcProgramRom)));
}

TEST(Program, ShortImageNeverErasesTheFactoryCalibrationWord) {
  // A read cut off after 0x100 words, kept on purpose; the chip was used.
  for (const char* name : {"12F675", "12F508"}) {
    SCOPED_TRACE(name);
    ProgramRig rig(name);
    TProjFm& fm = *rig.Fm;
    rig.FillImage();
    fm.Image.FRomData.resize(0x100);
    fm.PutSelectedChipInSimulatedSocket();
    rig.Board([](TSimBoard& b) { b.Chip.Rom[0] = 0; });
    const uint16_t factory = rig.Chip().Rom.back();
    rig.Program();
    EXPECT_EQ(rig.H.View.Texts().back(), "Programming complete.");
    ASSERT_TRUE(rig.Sent(Cmd(pcErase)));
    const TSimChip chip = rig.Chip();
    EXPECT_EQ(chip.Rom.back(), factory);
    EXPECT_EQ(TRomWords(chip.Rom.begin(), chip.Rom.begin() + 0x100), fm.Image.FRomData);
  }
}

TEST(Program, FlashChipWithoutRomIsErasedFirstWhenItsEepromIsWritten) {
  // 0x200 bytes: the board reports two 256-byte pieces with "C" while it erases.
  ProgramRig rig(TestChip{"EEONLY", 0, 0x200, 6, kBlank14});
  TProjFm& fm = *rig.Fm;
  fm.Chip.FFlashChip = true;
  rig.FillImage();
  fm.Image.FRomData.clear();
  fm.PutSelectedChipInSimulatedSocket();
  rig.Board([](TSimBoard& b) { b.Chip.Eeprom[0x1FF] = 0; });
  rig.H.View.Answers = {mrYes};
  rig.Program();
  const TStringList texts = rig.H.View.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Programming complete.");
  EXPECT_TRUE(rig.Sent(Cmd(pcErase)));
  EXPECT_EQ(rig.Chip().Eeprom, fm.Image.FEepromData);
}

TEST(Program, VerifyFromTheFileAgreesWithTheCalibrationWordProgrammingPlaced) {
  struct Case {
    int style;
    uint16_t last;  // the file's last word
    int verifyStyle;
    const char* result;
  };
  const Case cases[] = {
      // The chip's own value went in (style 1), or the file's (style 2).
      {1, 4095, 1, "Data verified"},
      {1, 3104, 1, "Data verified"},
      {2, 3104, 2, "Data verified"},
      // A chip that kept its own value is not what the file says under style 2.
      {1, 3104, 2, "ROM error at 0x01FF\r\rGood 0x0C20\rBad 0x0C48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.last) + " " + c.result);
    ProgramRig rig("12F508");
    TProjFm& fm = *rig.Fm;
    fm.Config.FCalInsertStyle = c.style;
    rig.FillImage();
    fm.Image.FRomData.back() = c.last;
    const TRomWords file = fm.Image.FRomData;
    rig.Program();
    ASSERT_EQ(rig.H.View.Texts().back(), "Programming complete.");
    // A new session loads the file as the user's tools made it.
    fm.Image.FRomData = file;
    fm.Config.FCalInsertStyle = c.verifyStyle;
    rig.H.View.Messages.clear();
    fm.VerfButtClick();
    rig.Settle();
    EXPECT_EQ(rig.H.View.Texts(), TStringList{c.result});
  }
}

TEST(ProgramCommand, QuestionsComeInOrderAndStopBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    bool cpWarn, fusesErased;
    std::deque<TModalResult> answers;
    TStringList texts;
    bool programs;
  };
  const std::string cp = "WARNING!\r\rThis device has code protection that cannot be erased.\rDo you wish to continue?";
  const std::string fuses =
      "The FUSES are set to the default erased values.\r\rDo you wish to edit the fuses before programming?";
  const Case cases[] = {
      {"no questions", false, false, {}, {"Programming complete."}, true},
      {"code protection, No", true, false, {mrNo}, {cp}, false},
      {"erased fuses, Cancel", false, true, {mrCancel}, {fuses}, false},
      {"erased fuses, No goes on", false, true, {mrNo}, {fuses, "Programming complete."}, true},
      {"both, Yes and No", true, true, {mrYes, mrNo}, {cp, fuses, "Programming complete."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRig rig("16F84A");
    TProjFm& fm = *rig.Fm;
    rig.FillImage();
    fm.Chip.FCpWarn = c.cpWarn;
    if (c.fusesErased) fm.Config.FFuse[1] = fm.Chip.FFuseBlank[1];
    rig.H.View.Answers = c.answers;
    const size_t before = rig.Commands().size();
    rig.Program();
    EXPECT_EQ(rig.H.View.Texts(), c.texts);
    EXPECT_EQ(rig.Commands().size() > before, c.programs);
  }
}

TEST(ProgramCommand, FuseQuestionYesOpensTheFuseEditorBeforeTheOscalCheck) {
  ProgramRig rig("12F629");
  TProjFm& fm = *rig.Fm;
  rig.FillImage();
  fm.Config.FFuse[1] = fm.Chip.FFuseBlank[1];
  fm.Image.FRomData.back() = 16383;  // not a RETLW: the OSCAL question follows
  fm.Ctl.AutoUpdateFiles1.Checked = false;
  rig.H.View.OnShowModal = [](TForm&) { return mrOk; };
  rig.H.View.Answers = {mrYes, mrCancel};
  rig.Program();
  ASSERT_EQ(rig.H.View.Texts().size(), 2u);
  EXPECT_EQ(rig.H.View.Texts()[0].substr(0, 15), "The FUSES are s");
  EXPECT_EQ(rig.H.View.Texts()[1].substr(0, 30), "The OSCAL value should be in t");
  EXPECT_EQ(rig.H.View.ShownDialogs.size(), 1u);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
}

// Cancel in the fuse editor the question opened stops the Program command:
// the chip never gets the erased fuses, and a command-line run ends.
TEST(ProgramCommand, CancelInTheFuseEditorStopsProgramming) {
  for (const bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "command-line run" : "window");
    ProgramRig rig("16F84A");
    TProjFm& fm = *rig.Fm;
    rig.FillImage();
    fm.Config.FFuse[1] = fm.Chip.FFuseBlank[1];
    fm.FQuitWhenDone = commandLine;
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    const TSimChip before = rig.Chip();
    const size_t sent = rig.Commands().size();
    rig.H.View.OnShowModal = [](TForm&) { return mrCancel; };
    rig.H.View.Answers = {mrYes};
    rig.Program();
    EXPECT_EQ(rig.H.View.ShownDialogs.size(), 1u);
    EXPECT_EQ(rig.H.View.Texts().size(), 1u);
    EXPECT_EQ(rig.Commands().size(), sent);
    EXPECT_EQ(rig.Chip().Rom, before.Rom);
    EXPECT_EQ(rig.Chip().Config, before.Config);
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
    EXPECT_EQ(rig.H.View.Closed, commandLine);
  }
}

// Under Auto Update Files the reload before programming asks first when the
// image was edited; Cancel keeps the edit and programs nothing.
TEST(ProgramCommand, AutoUpdateAsksBeforeReloadingOverEdits) {
  ProgramRig rig("16F84A");
  TProjFm& fm = *rig.Fm;
  const std::string hex = rig.H.Dir.WriteLines("A.HEX", {":020000002A00D4", ":02400E00F13F80", ":00000001FF"});
  ASSERT_TRUE(fm.DoLoadProcedure(false, hex));
  fm.Image.FHexFiles = {hex};
  fm.Ctl.AutoUpdateFiles1.Checked = true;
  fm.Image.FRomData[0] = 99;
  fm.Image.FDataChanged = true;
  const size_t sent = rig.Commands().size();
  rig.H.View.Answers = {mrCancel};
  rig.Program();
  EXPECT_EQ(rig.H.View.Texts(), TStringList{"Data file has changed. Do you wish to save it?"});
  EXPECT_EQ(fm.Image.FRomData[0], 99);
  EXPECT_EQ(rig.Commands().size(), sent);
}

TEST(ProgramCommand, NothingToProgram) {
  ProgramRig rig("16F84A");
  rig.Program();
  EXPECT_EQ(rig.H.View.Texts(), TStringList{"Nothing to program"});
  EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
}

// ---- Blank chips, erase and the questions after the blank check ----

TEST(Program, ChipThatIsNotBlankIsErasedOrAskedAbout) {
  struct Case {
    const char* chip;
    bool ignoreBlankCheck;
    TModalResult answer;
    const char* question;  // empty: none
    bool erases, programs;
  };
  const Case cases[] = {
      {"16F84A", false, mrYes, "Continue to erase and program this chip?", true, true},
      {"16F84A", true, mrYes, "", true, true},
      {"16F84A", false, mrNo, "Continue to erase and program this chip?", false, false},
      {"12C509", false, mrYes, "Continue to program this chip?", false, true},
      {"12C509", false, mrNo, "Continue to program this chip?", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + c.question);
    ProgramRig rig(c.chip);
    TProjFm& fm = *rig.Fm;
    rig.FillImage();
    fm.Ctl.IgnoreBlankCheck1.Checked = c.ignoreBlankCheck;
    fm.Chip.FCpWarn = false;
    // A chip that went through an earlier run: its first word is written.
    fm.PutSelectedChipInSimulatedSocket();
    rig.Board([](TSimBoard& b) { b.Chip.Rom[0] = 5; });
    rig.H.View.Answers = {c.answer};
    rig.Program();
    const TStringList texts = rig.H.View.Texts();
    if (!*c.question) {
      EXPECT_EQ(texts, TStringList{"Programming complete."});
    } else {
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts[0].substr(0, 34), "Blank Results: \r\rROM = Not Erased\r");
      EXPECT_EQ(texts[0].substr(texts[0].size() - std::string(c.question).size() - 2),
                "\r\r" + std::string(c.question));
    }
    EXPECT_EQ(rig.Sent(Cmd(pcErase)), c.erases);
    EXPECT_EQ(rig.Sent(Cmd(pcProgramRom)), c.programs);
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
    if (c.erases) {
      EXPECT_EQ(rig.Chip().Rom, fm.Image.FRomData);
    }
  }
}

TEST(ProgramCommand, ErasedFusesQuestionLooksAtTheWordsTheChipCounts) {
  struct Case {
    const char* chip;
    int changedWord;  // the only word that differs from its erased value; 0: none
    bool asked;
  };
  const Case cases[] = {
      {"16F84A", 2, true},  {"16F84A", 1, false},  // one word: only word 1 counts
      {"16F88", 2, false},  {"16F88", 3, true},    // two words: words 1 and 2
      {"18F452", 7, false}, {"18F452", 0, true},   // seven words: all of them
  };
  const std::string question =
      "The FUSES are set to the default erased values.\r\rDo you wish to edit the fuses before programming?";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " word " + std::to_string(c.changedWord));
    ProgramRig rig(c.chip);
    TProjFm& fm = *rig.Fm;
    rig.FillImage();
    fm.Chip.FCpWarn = false;
    fm.Config.FFuse = fm.Chip.FFuseBlank;
    if (c.changedWord != 0) fm.Config.FFuse[c.changedWord] ^= 0x0001;
    rig.H.View.Answers = {mrCancel};
    rig.Program();
    const TStringList texts = rig.H.View.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0] == question, c.asked) << texts[0];
    EXPECT_EQ(rig.Sent(Cmd(pcProgramRom)), !c.asked);
  }
}

TEST(ProgramCommand, AutoUpdateProgramsTheFileAsItIsNow) {
  const auto record = [](int word) {
    const int sum = (0x100 - ((2 + (word & 0xFF) + (word >> 8)) & 0xFF)) & 0xFF;
    char text[32];
    std::snprintf(text, sizeof text, ":02000000%02X%02X%02X\r\n", word & 0xFF, word >> 8, sum);
    return std::string(text) + ":02400E00F23F7F\r\n:00000001FF\r\n";
  };
  ProgramRig rig("16F84A");
  TProjFm& fm = *rig.Fm;
  const std::string file = rig.H.Dir.Write("FW.HEX", record(0x2805));
  ASSERT_TRUE(fm.DoLoadProcedure(false, file));
  fm.Image.FHexFiles = {file};
  fm.Ctl.AutoUpdateFiles1.Checked = true;
  // The build wrote the file again after it was loaded.
  rig.H.Dir.Write("FW.HEX", record(0x2806));
  rig.Program();
  EXPECT_EQ(rig.H.View.Texts().back(), "Programming complete.");
  EXPECT_EQ(rig.Chip().Rom[0], 0x2806);
  EXPECT_EQ(rig.Chip().Config[0], 0x3FF2);
}

TEST(Program, AllBlankRomImageProgramsOnlyEepromIdAndConfiguration) {
  EngineProgramRig rig("16F84A");
  rig.FillImage();
  rig.Image.FRomData.assign(rig.Chip.FRomSize, rig.Chip.FRomBlank);
  rig.Program();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{TProgramCheck::Configuration});
  EXPECT_FALSE(rig.Sent(Cmd(pcProgramRom)));
  const TSimChip chip = rig.SimChip();
  EXPECT_EQ(chip.Rom, rig.Image.FRomData);
  EXPECT_EQ(chip.Eeprom, rig.Image.FEepromData);
  EXPECT_EQ(chip.Config[0], rig.Config.FFuse[1]);
}

TEST(Program, NoAtTheCalibrationQuestionStopsBeforeAnythingIsWritten) {
  ProgramRig rig("12F675");
  TProjFm& fm = *rig.Fm;
  fm.Config.FCalInsertStyle = 0;
  rig.FillImage();  // its calibration word differs from the chip's
  fm.PutSelectedChipInSimulatedSocket();
  const TSimChip before = rig.Chip();
  rig.H.View.Answers = {mrNo};
  rig.Program();
  const TStringList texts = rig.H.View.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, 33), "Calibration data from chip does n");
  const TSimChip after = rig.Chip();
  EXPECT_EQ(after.Rom, before.Rom);
  EXPECT_EQ(after.Config, before.Config);
  EXPECT_EQ(after.Eeprom, before.Eeprom);
  EXPECT_FALSE(rig.Sent(Cmd(pcErase)));
  rig.ExpectStoppedUnprogrammed();
}

TEST(Program, DifferenceBeforeTheConfigurationStopsWithoutProgrammingIt) {
  struct Case {
    const char* chip;
    std::function<void(TSimBoard&)> use;
    const char* message;
  };
  const Case cases[] = {
      // The EEPROM read-back of 14-bit chips.
      {"16F84A", [](TSimBoard& b) { b.Chip.Eeprom[0x21] = 0; }, "EEPROM error at 0x0021\r\rGood 0xE8\rBad 0x00"},
      // 16-bit chips check the ID after the verify pass, before the configuration words.
      {"18F452", [](TSimBoard& b) { b.Chip.Id[1] = 0; }, "ID error\r\rGood 12AB34EF\rBad 10AB34EF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EngineProgramRig rig(c.chip);
    rig.FillImage();
    rig.UsedOneTimeChip(c.use);
    const TSimChip before = rig.SimChip();
    rig.Program();
    EXPECT_EQ(rig.Host.Messages, TStringList{c.message});
    EXPECT_EQ(rig.SimChip().Config, before.Config);
    rig.ExpectStoppedUnprogrammed();
  }
}

// A difference in the EEPROM read-back of programming is ended with Quit,
// not voltages-off, also while the read still arrives in pieces: the rest of
// the read, then the board's "Q", then the common end's Quit and its "Q".
TEST(Program, EepromReadBackDifferenceIsEndedWithQuit) {
  for (size_t piece : {0u, 16u}) {
    SCOPED_TRACE(piece);
    EngineProgramRig rig("16F84A");
    rig.FillImage();
    rig.UsedOneTimeChip([piece](TSimBoard& b) {
      b.Chip.Eeprom[0x01] = 0;
      b.ReadPieceSize = piece;
    });
    const size_t delays = rig.Host.Delays.size();
    rig.Program();
    EXPECT_EQ(rig.Host.Messages, TStringList{"EEPROM error at 0x0001\r\rGood 0x08\rBad 0x00"});
    std::vector<std::string> all = rig.Commands();
    const auto read = std::find(all.rbegin(), all.rend(), std::string(1, pcReadEeprom));
    ASSERT_NE(read, all.rend());
    EXPECT_EQ(std::vector<std::string>(read.base(), all.end()),
              (std::vector<std::string>{std::string(1, pcQuit), std::string(1, pcQuit)}));
    EXPECT_EQ(rig.Host.Delays.size(), delays);  // no reset
    rig.ExpectStoppedUnprogrammed();
  }
}

TEST(Program, StuckWordGivesTheRomError) {
  struct Case {
    int address, image;
    uint16_t stuck;
    const char* message;
  };
  const Case cases[] = {
      // "N" 0x00 0x11 0x3F 0xFF
      {0x10, 200, 0x3FFF, "ROM programming error at address 0x0010\r\rGood  0x0255\rBad 0x3FFF"},
      // Past the image's end the word sent, and expected, is the blank value.
      {0x1A, 20, 0x0000, "ROM programming error at address 0x001A\r\rGood  0x3FFF\rBad 0x0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EngineProgramRig rig("16F84A");
    rig.FillImage();
    rig.Image.FRomData.resize(c.image);
    rig.Options.IgnoreBlankCheck = true;
    rig.Change([&](TSimBoard& b) {
      b.Faults.StuckAddress = c.address;
      b.Faults.StuckValue = c.stuck;
    });
    rig.Program();
    ASSERT_EQ(rig.Host.Messages, TStringList{c.message});
    EXPECT_EQ(rig.Host.MessageTypes[0], mtError);
    EXPECT_EQ(rig.Host.StatusAtMessage[0], "Programming error...");
    EXPECT_FALSE(rig.Sent(Cmd(pcProgramEeprom)));
    EXPECT_FALSE(rig.Engine.ProgramComplete());
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    EXPECT_TRUE(rig.Host.ReadyShown);
  }
}

TEST(Program, DifferencesAfterProgrammingAreReported) {
  struct Case {
    const char* chip;
    std::function<void(TSimBoard&)> spoil;
    const char* message;
  };
  // One-time-programmable chips only clear bits: an old zero stays.
  const Case cases[] = {
      {"16F84A", [](TSimBoard& b) { b.Chip.Eeprom[3] = 0; }, "EEPROM error at 0x0003\r\rGood 0x16\rBad 0x00"},
      {"16F84A", [](TSimBoard& b) { b.Chip.Config[0] = 0x0000; }, "Fuse error 0x2007\r\rGood 0x3FF6\rBad 0x0000"},
      {"16F84A", [](TSimBoard& b) { b.Chip.Id[1] = 0; }, "ID error\r\rGood 12AB\rBad 10AB"},
      // Every core's ID is checked after programming, 12-bit ones too.
      {"12F508", [](TSimBoard& b) { b.Chip.Id[2] = 0; }, "ID error\r\rGood 12AB\rBad 120B"},
      {"18F452", [](TSimBoard& b) { b.Chip.Config[1] = 0; }, "Fuse error 0x300002\r\rGood 0x0E0F\rBad 0x0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EngineProgramRig rig(c.chip);
    rig.FillImage();
    rig.UsedOneTimeChip(c.spoil);
    rig.Program();
    EXPECT_EQ(rig.Host.Messages, TStringList{c.message});
    EXPECT_FALSE(rig.Engine.ProgramComplete());
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  }
}

// ---- The verify pass of a 16-bit core ----

namespace {

using TTurns = std::vector<TSimBoard::TTurn>;

// An 18F4620 with firmware of 100 words: 128 are written.
struct ShortImageRig : EngineProgramRig {
  ShortImageRig() : EngineProgramRig("18F4620") {
    FillImage();
    Image.FRomData.resize(100);
    Change([](TSimBoard& b) { b.RecordConversation = true; });
  }
  TTurns Turns() {
    return Board->Look([](const TSimBoard& b) { return b.Conversation; });
  }
  // ROM words the board sent for the last pcReadRom.
  size_t RomWordsReadBack() {
    const TTurns turns = Turns();
    for (size_t i = turns.size(); i-- > 1;)
      if (!turns[i].FromHost && turns[i - 1].FromHost && turns[i - 1].Bytes == Cmd(pcReadRom))
        return turns[i].Bytes.size() / 2;
    return 0;
  }
  size_t Initialisations() { return Count(std::string(pcInitialise)); }
};

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

}  // namespace

// Byte for byte: after the ID read-back the board quits, is initialised again
// with the words written as its ROM size, and then hears what the start of a
// Verify command says; it reads back 128 words, not 32768.
TEST(Program, SixteenBitVerifyPassReadsBackTheWordsWritten) {
  ShortImageRig rig;
  rig.Program();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Host.Completions, std::vector<TProgramCheck>{TProgramCheck::Configuration16});
  EXPECT_EQ(rig.Engine.Outcome().Kind, TOutcomeKind::Completed);
  const TSimChip chip = rig.SimChip();
  ASSERT_EQ(chip.Rom.size(), 0x8000u);
  for (int a = 0; a < 0x8000; ++a) ASSERT_EQ(chip.Rom[a], a < 100 ? rig.Image.FRomData[a] : 0xFFFF) << a;
  EXPECT_EQ(chip.Eeprom, rig.Image.FEepromData);
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(chip.Config[n - 1], rig.Config.FFuse[n]) << n;

  // The run's statuses are those of a full pass.
  const std::vector<std::string> statuses = {"Programming ID...", "Verifying ROM...", "Verifying EEPROM...",
                                             "Programming Fuse..."};
  auto at = rig.Host.Statuses.begin();
  for (const std::string& status : statuses) {
    at = std::find(at, rig.Host.Statuses.end(), status);
    EXPECT_NE(at, rig.Host.Statuses.end()) << status;
  }
  EXPECT_EQ(std::count(rig.Host.Statuses.begin(), rig.Host.Statuses.end(), "Checking for 18F4620..."), 0);

  const TTurns turns = rig.Turns();
  // The run opens with the chip's own ROM size, 0x8000 words.
  const std::string variables = Bytes({0x04, 0x00, 0x00, 0x00, 0x0A, 0x03, 0x07, 0x01, 0x00});
  ASSERT_FALSE(turns.empty());
  EXPECT_EQ(turns[0].Bytes, "P\x03" + Bytes({0x80, 0x00}) + variables);
  // The first Quit of the run comes after the ID read-back.
  size_t q = 0;
  while (q < turns.size() && !(turns[q].FromHost && turns[q].Bytes == Cmd(pcQuit))) ++q;
  ASSERT_GE(q, 2u);
  ASSERT_LT(q + 16, turns.size());
  EXPECT_EQ(turns[q - 2].Bytes, Cmd(pcReadConfig));
  std::string rom;
  for (int a = 0; a < 128; ++a) rom += HighFirst(a < 100 ? rig.Image.FRomData[a] : 0xFFFF);
  const std::string block = turns[q - 1].Bytes;  // "C" and the chip's block, its ID now written
  const TTurns expected = {
      {true, Cmd(pcQuit)},
      {false, "Q"},
      {true, "P\x03" + Bytes({0x00, 0x80}) + variables},
      {false, "PI"},
      {true, Cmd(pcBoardType)},
      {false, Bytes({0x01})},
      {true, Cmd(pcVoltagesOn)},
      {false, "V"},
      {true, Cmd(pcReadConfig)},
      {false, block},
      {true, Bytes({0x02, 'v'})},
      {false, "v"},
      {true, Bytes({0x02, 'V'})},
      {false, "V"},
      {true, Cmd(pcReadRom)},
      {false, rom},
      {true, Bytes({0x02, 'V'})},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(turns[q + i].FromHost, expected[i].FromHost);
    EXPECT_EQ(turns[q + i].Bytes, expected[i].Bytes);
  }
  EXPECT_EQ(block.substr(3, 8), Bytes({1, 2, 0xA, 0xB, 3, 4, 0xE, 0xF}));
}

// Only where the blank check and the erase vouch for the rest of the ROM; the
// pass reads the whole chip when asked to, when the check was ignored, and
// when a used chip that cannot be erased was programmed all the same.
TEST(Program, SixteenBitVerifyPassReadsTheWholeChipWhenNothingVouchesForTheRest) {
  struct Case {
    const char* what;
    std::function<void(ShortImageRig&)> setUp;
    size_t wordsRead, initialisations;
    const char* message;  // none: programmed
  };
  const auto strayWord = [](TSimBoard& b) { b.Chip.Rom[0x5000] = 0x0000; };
  const Case cases[] = {
      {"the words written", [](ShortImageRig&) {}, 128, 2, nullptr},
      {"the whole chip asked for", [](ShortImageRig& r) { r.Options.VerifyAll = true; }, 0x8000, 1, nullptr},
      {"the blank check ignored", [](ShortImageRig& r) { r.Options.IgnoreBlankCheck = true; }, 0x8000, 1, nullptr},
      {"a used flash chip, erased first",
       [&](ShortImageRig& r) {
         r.Change(strayWord);
         r.Host.Answer = mrYes;
       },
       128, 2, nullptr},
      {"a used one-time chip, programmed anyway",
       [&](ShortImageRig& r) {
         r.Chip.FFlashChip = false;
         r.Change([&](TSimBoard& b) {
           b.Chip.Flash = false;
           strayWord(b);
         });
         r.Host.Answer = mrYes;
       },
       0x8000, 1, "ROM error at 0x5000\r\rGood 0xFFFF\rBad 0x0000"},
      {"an image that fills the chip", [](ShortImageRig& r) { r.Image.FRomData.resize(r.Chip.FRomSize, 0x1234); },
       0x8000, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortImageRig rig;
    c.setUp(rig);
    rig.Program();
    EXPECT_EQ(rig.RomWordsReadBack(), c.wordsRead);
    EXPECT_EQ(rig.Initialisations(), c.initialisations);
    const TStringList shown(rig.Host.Messages.end() - (c.message ? 1 : 0), rig.Host.Messages.end());
    EXPECT_EQ(shown, c.message ? TStringList{c.message} : TStringList{});
    EXPECT_EQ(rig.Engine.ProgramComplete(), c.message == nullptr);
  }
}

// A word the board wrote but reads back otherwise (a cell that did not
// hold), or one the erase could not clear: the message and address of today.
TEST(Program, SixteenBitVerifyPassReportsDifferencesAsAFullPassDoes) {
  struct Case {
    const char* what;
    bool verifyAll, ignoreBlankCheck;
    int address;  // a stuck word beyond the image; else word 0x20 changes after it was written
    const char* message;
  };
  const Case cases[] = {
      {"a written word, the words written", false, false, -1, "ROM error at 0x0020\r\rGood 0x04A5\rBad 0x0000"},
      {"a written word, the whole chip", true, false, -1, "ROM error at 0x0020\r\rGood 0x04A5\rBad 0x0000"},
      {"beyond the image, blank check ignored", false, true, 0x4000, "ROM error at 0x4000\r\rGood 0xFFFF\rBad 0x0000"},
      {"beyond the image, the whole chip", true, false, 0x4000, "ROM error at 0x4000\r\rGood 0xFFFF\rBad 0x0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortImageRig rig;
    bool changed = false;  // outlives the run that looks at it
    rig.Options.VerifyAll = c.verifyAll;
    rig.Options.IgnoreBlankCheck = c.ignoreBlankCheck;
    rig.Host.Answer = mrYes;
    if (c.address >= 0) {
      rig.Change([&](TSimBoard& b) {
        b.Faults.StuckAddress = c.address;
        b.Faults.StuckValue = 0x0000;
      });
    } else {
      rig.AfterEachNotification([&] {
        if (changed || rig.Engine.Step() != TStep::VerifyRom) return;
        changed = true;
        rig.Change([](TSimBoard& b) { b.Chip.Rom[0x20] = 0x0000; });
      });
    }
    rig.Program();
    ASSERT_EQ(rig.Host.Messages.empty() ? "" : rig.Host.Messages.back(), c.message);
    EXPECT_EQ(rig.Host.StatusAtMessage.back(), "Verify result...");
    EXPECT_EQ(rig.Engine.Outcome().Kind, TOutcomeKind::Difference);
    EXPECT_EQ(rig.Engine.Outcome().Area, "ROM");
    EXPECT_FALSE(rig.Engine.ProgramComplete());
    EXPECT_FALSE(rig.Sent(Cmd(pcProgramFuses)));
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  }
}

// A cancel between the ID and the pass, while the board is told again, finds
// the chip partly written.
TEST(Program, CancelWhileTheBoardIsToldAgainLeavesThePartlyWrittenChip) {
  ShortImageRig rig;
  bool pressed = false;
  rig.AfterEachNotification([&] {
    if (pressed || rig.Engine.Step() != TStep::HandshakeBoardType || rig.Initialisations() < 2) return;
    pressed = true;
    rig.Engine.CancelAnyStep();
  });
  rig.Program();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(rig.Engine.Outcome().Kind, TOutcomeKind::Cancelled);
  EXPECT_TRUE(rig.Engine.Outcome().PartlyWritten);
}

TEST(Program, CancelResetsTheBoardAtEachCancellationPoint) {
  for (TStep point : {TStep::ProgramRomData, TStep::ProgramEepromData, TStep::EepromCheck}) {
    SCOPED_TRACE(static_cast<int>(point));
    ProgramRig rig("16F84A");
    TProjFm& fm = *rig.Fm;
    rig.FillImage();
    bool pressed = false;
    rig.AfterEachNotification([&] {
      if (fm.Engine.Step() == point && !pressed) {
        fm.CanButtClick();
        pressed = true;
      }
    });
    rig.Program();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, kPartlyWrittenStatus);
    EXPECT_TRUE(rig.H.View.Messages.empty());
    EXPECT_FALSE(rig.Sent(Cmd(pcProgramConfig)));
    EXPECT_EQ(rig.Sent(Cmd(pcProgramEeprom)), point != TStep::ProgramRomData);
    EXPECT_EQ(rig.Sent(Cmd(pcReadEeprom)), point == TStep::EepromCheck);
  }
}

TEST(Program, WrongReplyIsADataError) {
  EngineProgramRig rig("16F84A");
  rig.FillImage();
  rig.Change([](TSimBoard& b) { b.Faults.Replies[Cmd(pcProgramRom)] = "Q"; });
  rig.Program();
  EXPECT_EQ(rig.Host.Messages, TStringList{"Received data error.\r\rAbout to apply reset..."});
  EXPECT_FALSE(rig.Engine.ProgramComplete());
}

// ---- Command-line programming ----

namespace {

// A HEX file for a 14-bit chip: a few words, and a configuration word so the
// fuse question stays away.
const char kProgramHex[] =
    ":0800000005280000FF3F0A344F\r\n"
    ":02400E00F23F7F\r\n"
    ":00000001FF\r\n";

}  // namespace

TEST(CommandLine, ProgramsTheChipAndClosesWithSuccess) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  rig.Board([](TSimBoard& b) { b.Chip.ChipId = 0x0560; });
  const std::string hex = rig.H.Dir.Write("FW.HEX", kProgramHex);
  TProjFm& fm = rig.Start({hex, "PIC16F84A", "/F", "/Q", "1"});
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty()) << rig.H.View.Texts()[0];
  EXPECT_TRUE(fm.FClosed);
  EXPECT_EQ(fm.ExitStatus(), 0);
  const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
  EXPECT_EQ(chip.Rom[0], 0x2805);
  EXPECT_EQ(chip.Rom[3], 0x340A);
  EXPECT_EQ(chip.Config[0], 0x3FF2);
}

TEST(CommandLine, EveryOtherEndingClosesWithFailure) {
  struct Case {
    const char* what;
    std::function<void(TSimBoard&)> fault;
    std::deque<TModalResult> answers;
    int silentTicks = 0;
  };
  const Case cases[] = {
      {"no board", [](TSimBoard& b) { b.Faults.Silent = true; }, {}, 15},
      {"a wrong reply", [](TSimBoard& b) { b.Faults.Replies[Cmd(pcProgramEeprom)] = "!"; }, {}},
      {"a failed write", [](TSimBoard& b) { b.Faults.StuckAddress = 0; }, {}},
      {"a question answered No", [](TSimBoard& b) { b.Chip.Rom.assign(0x400, 0); }, {mrNo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimBoardRig rig;
    rig.UseShippedChipFile();
    rig.Board([](TSimBoard& b) { b.Chip.ChipId = 0x0560; });
    rig.Board(c.fault);
    rig.H.View.Answers = c.answers;
    const std::string hex = rig.H.Dir.Write("FW.HEX", kProgramHex);
    TProjFm& fm = rig.Start({hex, "16F84A", "/F", "/Q", "1"});
    rig.Settle();
    rig.Ticks(c.silentTicks);
    EXPECT_TRUE(fm.FClosed);
    EXPECT_EQ(fm.ExitStatus(), 1);
  }
}

TEST(CommandLine, FileOrChipThatCannotBeHadIsRefusedNotReplacedByTheLastRun) {
  struct Case {
    const char* what;
    std::string file, chip;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", "MISSING.HEX", "16F84A", "Cannot program: the HEX file [ %s ] was not found"},
      {"unknown chip", "FW.HEX", "16F999", "Cannot program: the chip list has no processor [ 16F999 ]"},
      {"file that does not load", "BAD.HEX", "16F84A", nullptr},
      // What a failed build may leave: they load, but hold nothing to program.
      {"empty file", "EMPTY.HEX", "16F84A", "Cannot program: the HEX file [ %s ] holds no data"},
      {"an end record alone", "END.HEX", "16F84A", "Cannot program: the HEX file [ %s ] holds no data"},
      {"text", "TEXT.HEX", "16F84A", "Cannot program: the HEX file [ %s ] holds no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimBoardRig rig;
    rig.UseShippedChipFile();
    // The last run left a chip and a file behind.
    const std::string old = rig.H.Dir.Write("OLD.HEX", kProgramHex);
    rig.H.Dir.Write("FW.HEX", kProgramHex);
    rig.H.Dir.Write("BAD.HEX", ":020000000528D2\r\n:00000001FF\r\n");  // checksum
    rig.H.Dir.Write("EMPTY.HEX", "");
    rig.H.Dir.Write("END.HEX", ":00000001FF\r\n");
    rig.H.Dir.Write("TEXT.HEX", "build error\r\nsee the log\r\n");
    rig.H.Dir.WriteLines("pro.dat",
                         {"1", "101", "0", "12C508", "T", "1", "T", "F", "1", "F", "F", "none", old, "?", "?", "?"});
    const std::string file = rig.H.Dir.Path + c.file;
    TProjFm& fm = rig.Start({file, c.chip, "/F", "/Q", "1"});
    EXPECT_TRUE(fm.FClosed);
    EXPECT_EQ(fm.ExitStatus(), 1);
    EXPECT_FALSE(fm.Serial1.Active());
    ASSERT_FALSE(rig.H.View.Messages.empty());
    if (c.message) {
      std::string expected = c.message;
      const size_t at = expected.find("%s");
      if (at != std::string::npos) expected.replace(at, 2, file);
      EXPECT_EQ(rig.H.View.Texts(), TStringList{expected});
    }
    EXPECT_TRUE(rig.Commands().empty());
  }
}

// The window, unattended or not, still loads such a file as a blank image.
TEST(CommandLine, AFileWithoutDataStillLoadsAsABlankImageInTheWindow) {
  for (const char* text : {"", ":00000001FF\r\n", "build error\r\n"}) {
    SCOPED_TRACE(text);
    ProgramRig rig("16F84A");
    TProjFm& fm = *rig.Fm;
    const std::string file = rig.H.Dir.Write("FW.HEX", text);
    fm.ResetCodeMemory(true, true);
    EXPECT_TRUE(fm.DoLoadProcedure(false, file));
    EXPECT_EQ(fm.Image.FRomData, TRomWords(0x400, 16383));
    EXPECT_TRUE(rig.H.View.Messages.empty());
  }
}

TEST(SimulatedPort, TheSocketHoldsTheSelectedChip) {
  AppHarness h;
  std::ifstream in(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", std::ios::binary);
  h.Dir.Write("chipinfo.cid", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  h.UsePort(1, "sim");
  TProjFm& fm = h.Start();
  const auto settle = [&] {
    return h.Platform.WaitFor(
        [&] { return !h.Platform.Queue.HasPending() && fm.Serial1.RxWaiting() == 0 && fm.FSimulatedBoard->Quiet(); });
  };
  ASSERT_TRUE(fm.FSimulatedBoard);
  settle();
  for (const char* name : {"16F84A", "18F452", "12F675"}) {
    SCOPED_TRACE(name);
    fm.Image.FDataChanged = false;
    fm.Ctl.ChipSelect.ItemIndex = fm.FindChipCBText(name);
    fm.ChipSelectChange();
    fm.ReadButtClick();
    settle();
    EXPECT_EQ(h.View.Texts(), TStringList{});  // no "Continue anyway?"
    EXPECT_EQ(fm.Image.FRomData.size(), static_cast<size_t>(fm.Chip.FRomSize));
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  }
}
