// Verifying chips of each core family against the image with the simulated
// board: a read makes the image equal the chip, then one cell of the chip or
// the image is made to differ. The sequence runs on the engine alone; the
// controller keeps its gate and what the window does while a result is up.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChipChoice.h"
#include "EngineRig.h"
#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

std::string Cmd(char c) { return std::string(1, c); }

// The engine, its image read from the filled chip.
struct VerifyRig : EngineRig {
  explicit VerifyRig(const std::string& name) : VerifyRig(ShippedChip(name)) {}
  explicit VerifyRig(const TestChip& chip) : VerifyRig(ChipOfShape(chip)) {}
  explicit VerifyRig(const TChipChoice& choice) {
    Chip = choice.Chip;
    Options = choice.Options;
    Change([&](TSimBoard& b) { FillChip(b, Chip, Chip.FChipId); });
    EXPECT_TRUE(Connect());
    // The image becomes the chip; the ID read is the one the window would show.
    Run([this] { Engine.StartRead(Options); });
    Settle();
    EXPECT_TRUE(Host.Messages.empty());
    if (!Host.IdsRead.empty() && Host.IdsRead.back() != "-") Options.IdText = Host.IdsRead.back();
    Host.Messages.clear();
    Host.MessageTypes.clear();
  }
  void Verify() {
    Run([this] { Engine.StartVerify(Options); });
    Settle();
  }
  bool Shown(const std::string& text) {
    return std::find(Host.Messages.begin(), Host.Messages.end(), text) != Host.Messages.end();
  }
};

// The controller, its image read from the filled chip.
struct WindowVerifyRig : SimBoardRig {
  explicit WindowVerifyRig(const std::string& name) {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip(name)) << name;
    const TChipRecord chip = Fm->Chip;
    Board([&](TSimBoard& b) { FillChip(b, chip, chip.FChipId); });
    Fm->ReadButtClick();
    Settle();
    EXPECT_TRUE(H.View.Messages.empty());
    H.View.Messages.clear();
  }
  void Verify() {
    Fm->VerfButtClick();
    Settle();
  }
};

}  // namespace

TEST(Verify, MatchingChipOfEachFamilySaysDataVerified) {
  struct Case {
    const char* chip;
    std::vector<std::string> tail;
  };
  const std::string echo = Cmd(pcEcho);
  const Case cases[] = {
      {"16F84A", {Cmd(pcReadRom), Cmd(pcCycleVoltages), Cmd(pcReadEeprom), Cmd(pcVoltagesOff), Cmd(pcQuit)}},
      {"16F73", {Cmd(pcVoltagesOn), Cmd(pcReadRom), Cmd(pcVoltagesOff), Cmd(pcQuit)}},
      {"12C508", {Cmd(pcVoltagesOn), Cmd(pcReadRom), Cmd(pcVoltagesOff), Cmd(pcQuit)}},
      {"18F452", {echo, Cmd(pcReadRom), echo, Cmd(pcReadEeprom), Cmd(pcVoltagesOff), Cmd(pcQuit)}},
  };
  for (const Case& c : cases) {
    VerifyRig rig(c.chip);
    const TRomWords rom = rig.Image.FRomData;
    rig.Verify();
    ASSERT_EQ(rig.Host.Messages, std::vector<std::string>{"Data verified"}) << c.chip;
    EXPECT_EQ(rig.Host.MessageTypes[0], mtInformation);
    EXPECT_EQ(rig.LastCommands(c.tail.size()), c.tail) << c.chip;
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    EXPECT_TRUE(rig.Host.ReadyShown);
    EXPECT_EQ(rig.Image.FRomData, rom);
  }
}

TEST(Verify, FirstDifferingRomWordOrEepromByteIsReported) {
  struct Case {
    const char* chip;
    bool eeprom;
    int address;
    int imageValue, chipValue;
    const char* message;
  };
  const Case cases[] = {
      {"16F84A", false, 0x123, 0x3FFF, 0x0000, "ROM error at 0x0123\r\rGood 0x3FFF\rBad 0x0000"},
      {"18F452", false, 0x3FFF, 0x1234, 0xFFFF, "ROM error at 0x3FFF\r\rGood 0x1234\rBad 0xFFFF"},
      {"16F84A", true, 0x3F, 0x12, 0xAB, "EEPROM error at 0x003F\r\rGood 0x12\rBad 0xAB"},
  };
  for (const Case& c : cases) {
    VerifyRig rig(c.chip);
    if (c.eeprom)
      rig.Image.FEepromData[c.address] = static_cast<uint8_t>(c.imageValue);
    else
      rig.Image.FRomData[c.address] = static_cast<uint16_t>(c.imageValue);
    rig.Change([&](TSimBoard& b) {
      if (c.eeprom)
        b.Chip.Eeprom[c.address] = static_cast<uint8_t>(c.chipValue);
      else
        b.Chip.Rom[c.address] = static_cast<uint16_t>(c.chipValue);
    });
    const TRomWords rom = rig.Image.FRomData;
    const TEepromBytes eeprom = rig.Image.FEepromData;
    rig.Verify();
    ASSERT_EQ(rig.Host.Messages, std::vector<std::string>{c.message});
    EXPECT_EQ(rig.Host.MessageTypes[0], mtError);
    // The board is switched off and the operation ends through Quit.
    EXPECT_EQ(rig.LastCommands(2), (std::vector<std::string>{Cmd(pcVoltagesOff), Cmd(pcQuit)}));
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    EXPECT_EQ(rig.Image.FRomData, rom);
    EXPECT_EQ(rig.Image.FEepromData, eeprom);
  }
}

// A difference found while the rest of the read is still on its way (a real
// line delivers a 1K-word read over a second): the rest is no reply, and the
// board answers voltages-off only after it. One message, no reset.
TEST(Verify, DifferenceWhileTheReadStillArrivesEndsWithItsMessageAlone) {
  for (bool eeprom : {false, true}) {
    for (size_t piece : {7u, 16u}) {
      SCOPED_TRACE(std::string(eeprom ? "EEPROM, pieces of " : "ROM, pieces of ") + std::to_string(piece));
      VerifyRig rig("16F84A");
      rig.Change([&](TSimBoard& b) {
        b.ReadPieceSize = piece;
        if (eeprom)
          b.Chip.Eeprom[2] = 0x00;
        else
          b.Chip.Rom[2] = 0x0000;
      });
      const size_t delays = rig.Host.Delays.size();
      rig.Verify();
      EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{eeprom ? "EEPROM error at 0x0002\r\rGood 0xFD\rBad 0x00"
                                                                   : "ROM error at 0x0002\r\rGood 0x004F\rBad 0x0000"});
      EXPECT_EQ(rig.LastCommands(2), (std::vector<std::string>{Cmd(pcVoltagesOff), Cmd(pcQuit)}));
      EXPECT_EQ(rig.Host.Delays.size(), delays);  // no reset pulse
      EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
      EXPECT_EQ(rig.Engine.Outcome().Kind, TOutcomeKind::Difference);
    }
  }
}

TEST(Verify, IdDigitsAreComparedExceptOnTwelveBitChipsWithoutIdAfterRom) {
  struct Case {
    const char* chip;
    const char* idText;
    const char* message;
  };
  const Case cases[] = {
      {"16F84A", "12AC", "ID error\r\rGood 12AC\rBad 12AB"},
      {"18F452", "12AB34E0", "ID error\r\rGood 12AB34E0\rBad 12AB34EF"},
      {"16F54", "02AB", "ID error\r\rGood 02AB\rBad 12AB"},
      {"12C508", "0000", "Data verified"},
  };
  for (const Case& c : cases) {
    VerifyRig rig(c.chip);
    rig.Options.IdText = c.idText;
    rig.Verify();
    EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{c.message}) << c.chip;
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  }
}

TEST(Verify, EachConfigurationWordIsNamedByItsAddress) {
  struct Case {
    const char* chip;
    int word;
    const char* name;
  };
  const Case cases[] = {{"12C508", 1, "FFF"},    {"16F84A", 1, "2007"},   {"16F737", 1, "2007"},
                        {"16F737", 2, "2008"},   {"18F452", 1, "300000"}, {"18F452", 2, "300002"},
                        {"18F452", 3, "300004"}, {"18F452", 4, "300006"}, {"18F452", 5, "300008"},
                        {"18F452", 6, "30000A"}, {"18F452", 7, "30000C"}};
  for (const Case& c : cases) {
    VerifyRig rig(c.chip);
    const int good = rig.Config.FFuse[c.word];
    const int bad = good ^ 0x0101;
    rig.Change([&](TSimBoard& b) { b.Chip.Config[c.word - 1] = static_cast<uint16_t>(bad); });
    rig.Verify();
    char expected[80];
    std::snprintf(expected, sizeof expected, "Fuse error 0x%s\r\rGood 0x%04X\rBad 0x%04X", c.name, good, bad);
    EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{expected}) << c.chip << " " << c.word;
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  }
  // Bits above the core's word count too: a 14-bit word is compared in 16 bits.
  {
    VerifyRig rig("16F84A");
    rig.Change([](TSimBoard& b) { b.Chip.Config[0] |= 0x8000; });
    rig.Verify();
    EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"Fuse error 0x2007\r\rGood 0x3F31\rBad 0xBF31"});
  }
  // A second word of a one-word 14-bit chip is not compared.
  VerifyRig rig("16F84A");
  rig.Change([](TSimBoard& b) { b.Chip.Config[1] ^= 0x0101; });
  rig.Verify();
  EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"Data verified"});
}

TEST(Verify, NothingToVerifySendsNothing) {
  WindowVerifyRig rig("16F84A");
  TProjFm& fm = *rig.Fm;
  fm.Image.FRomData.clear();
  fm.Image.FEepromData.clear();
  const size_t before = rig.Commands().size();
  rig.Verify();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Nothing to verify"});
  EXPECT_EQ(rig.Commands().size(), before);
}

TEST(Verify, ImageShorterThanTheChipComparesTheMissingWordsAsErased) {
  VerifyRig rig("16F84A");
  rig.Image.FRomData.resize(0x100);
  rig.Change([](TSimBoard& b) { std::fill(b.Chip.Rom.begin() + 0x100, b.Chip.Rom.end(), 0x3FFF); });
  rig.Verify();
  EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"Data verified"});
  rig.Host.Messages.clear();
  rig.Change([](TSimBoard& b) { b.Chip.Rom[0x200] = 0x0000; });
  rig.Verify();
  EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"ROM error at 0x0200\r\rGood 0x3FFF\rBad 0x0000"});
}

TEST(Verify, CancelAtEitherMemoryResetsTheBoardAndLeavesTheImage) {
  for (bool inEeprom : {false, true}) {
    VerifyRig rig("16F84A");
    rig.Change([](TSimBoard& b) { b.ReadPieceSize = 16; });
    const TRomWords rom = rig.Image.FRomData;
    const TEepromBytes eeprom = rig.Image.FEepromData;
    const size_t delaysBefore = rig.Host.Delays.size(), commandsBefore = rig.Commands().size();
    bool pressed = false;
    rig.AfterEachNotification([&] {
      if (pressed || rig.Engine.Step() != (inEeprom ? TStep::VerifyEepromData : TStep::VerifyRomData) ||
          rig.Engine.TransferCount() == 0)
        return;
      rig.Engine.Cancel();
      pressed = true;
    });
    rig.Verify();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(rig.Host.Messages.empty());
    EXPECT_EQ(rig.Host.Delays.size(), delaysBefore + 1);  // the reset pulse
    EXPECT_EQ(rig.Host.Statuses.back(), "Qelta-A board connected");
    EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
    const std::vector<std::string> sent = rig.LastCommands(rig.Commands().size() - commandsBefore);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Cmd(pcCycleVoltages)), inEeprom ? 1 : 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Cmd(pcQuit)), 0);
    EXPECT_EQ(rig.Image.FRomData, rom);
    EXPECT_EQ(rig.Image.FEepromData, eeprom);
  }
}

TEST(Verify, WrongReplyIsADataError) {
  for (char command : {pcCycleVoltages, pcVoltagesOff}) {
    VerifyRig rig("16F84A");
    const TRomWords rom = rig.Image.FRomData;
    // The handshake's own pcVoltagesOff must still be answered: break it after.
    rig.AfterEachNotification([&] {
      if (rig.Engine.Step() == TStep::VerifyRom)
        rig.Change([&](TSimBoard& b) { b.Faults.Replies[Cmd(command)] = "?"; });
    });
    rig.Verify();
    EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
    EXPECT_EQ(rig.Image.FRomData, rom);
  }
}

TEST(Verify, ProgrammingContinuesFromThePassWhenItsFlagsAreSet) {
  // Core type 10 programs its ID and configuration after the pass, from step 406.
  {
    VerifyRig rig(TestChip{"CORE10", 0x100, 0x40, 10, 0x3FFF});
    std::vector<std::string> atHandOver;
    rig.AfterEachNotification([&] {
      if (rig.Engine.Step() == TStep::ProgramConfig && atHandOver.empty()) atHandOver = rig.Commands();
    });
    rig.Engine.StartVerify(rig.Options);
    rig.Engine.ContinueAfterVerify(true, false);
    rig.Settle();
    ASSERT_FALSE(atHandOver.empty());
    EXPECT_EQ(atHandOver.back(), Cmd(pcCycleVoltages));
    EXPECT_FALSE(rig.Shown("Data verified"));
  }
  // A 16-bit core keeps the voltages on (an echo) and programs its
  // configuration words once the ID has been checked.
  VerifyRig rig("18F452");
  for (int n = 1; n <= 7; ++n) rig.Config.FFuse[n] = 0x1100 + n;
  bool handedOver = false;
  std::string status;
  rig.AfterEachNotification([&] {
    if (rig.Engine.Step() != TStep::Fuses16Written || handedOver) return;
    handedOver = true;
    status = rig.Host.Statuses.back();
    EXPECT_TRUE(rig.Host.Watchdog);
  });
  const size_t before = rig.Commands().size();
  rig.Engine.StartVerify(rig.Options);
  rig.Engine.ContinueAfterVerify(false, true);
  rig.Settle();
  EXPECT_TRUE(handedOver);
  EXPECT_EQ(status, "Programming Fuse...");
  const std::vector<std::string> sent = rig.LastCommands(rig.Commands().size() - before);
  const std::vector<std::string> expected{Cmd(pcReadEeprom), Cmd(pcEcho), Cmd(pcProgramFuses)};
  EXPECT_NE(std::search(sent.begin(), sent.end(), expected.begin(), expected.end()), sent.end());
  EXPECT_EQ(rig.SimChip().Config[6], 0x1107);
  EXPECT_FALSE(rig.Shown("Data verified"));
}

// The user may leave a result message up as long as they like: the watchdog
// is off meanwhile, so no probe and no reset come while it is shown.
TEST(Verify, AResultMessageLeftUpLongNeitherProbesNorResetsTheBoard) {
  struct Case {
    const char* chip;
    std::function<void(WindowVerifyRig&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"16F84A", [](WindowVerifyRig&) {}, "Data verified"},
      {"16F84A", [](WindowVerifyRig& r) { r.Fm->Image.FRomData[0x10] = 0; },
       "ROM error at 0x0010\r\rGood 0x0000\rBad 0x0255"},
      {"16F84A", [](WindowVerifyRig& r) { r.Fm->Image.FEepromData[2] = 0; },
       "EEPROM error at 0x0002\r\rGood 0x00\rBad 0xFD"},
      {"16F84A", [](WindowVerifyRig& r) { r.Fm->FuseEditFM.IDedit.Text = "12AC"; }, "ID error\r\rGood 12AC\rBad 12AB"},
      {"16F84A", [](WindowVerifyRig& r) { r.Fm->Config.FFuse[1] = 0x3FFF; },
       "Fuse error 0x2007\r\rGood 0x3FFF\rBad 0x3F31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WindowVerifyRig rig(c.chip);
    c.change(rig);
    rig.H.View.OnMessage = [&](const FakeView::Message&) { rig.H.Platform.Advance(5000); };
    rig.Verify();
    rig.Settle();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(rig.Sent(std::string(pcProbe)));
    EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});
    EXPECT_EQ(rig.Fm->Engine.Step(), TStep::Idle);
    EXPECT_EQ(rig.Fm->Ctl.StatusLabel.Caption, "Ready");
  }
}

// A read-back that the line delivers in pieces cut anywhere: what follows the
// last whole block of a piece is the start of the next block.
TEST(Verify, ReadBackInUnevenPiecesVerifies) {
  for (size_t piece : {7u, 24u, 33u}) {
    SCOPED_TRACE(piece);
    VerifyRig rig("16F84A");
    rig.Change([piece](TSimBoard& b) { b.ReadPieceSize = piece; });
    rig.Verify();
    EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"Data verified"});
  }
}

// A chip keeps its bandgap bits when programmed under "insert original", so a
// verify from the file under that style expects them; under the other styles
// the file's bits are what the chip should hold.
TEST(Verify, BandgapBitsAreExpectedAsProgrammingLeftThem) {
  struct Case {
    int style;
    const char* result;
  };
  const Case cases[] = {{1, "Data verified"},
                        {2, "Fuse error 0x2007\r\rGood 0x0F31\rBad 0x3F31"},
                        {0, "Fuse error 0x2007\r\rGood 0x0F31\rBad 0x3F31"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    VerifyRig rig("12F675");
    ASSERT_EQ(rig.Config.FFuse[1], 0x3F31);
    rig.Config.FFuse[1] = 0x0F31;  // the file's bandgap bits: 00
    rig.Config.FCalInsertStyle = c.style;
    rig.Verify();
    EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{c.result});
  }
}
