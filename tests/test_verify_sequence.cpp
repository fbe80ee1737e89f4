// Verifying chips of each core family against the image, end to end with the
// simulated board: a read makes the image equal the chip, then one cell of the
// chip or the image is made to differ.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

std::string Cmd(char c) { return std::string(1, c); }

struct VerifyRig : SimBoardRig {
  explicit VerifyRig(const std::string& name) {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip(name)) << name;
    FillAndRead();
  }
  explicit VerifyRig(const TestChip& chip) {
    Start();
    Select(chip);
    FillAndRead();
  }
  void FillAndRead() {
    const int romSize = Fm->Chip.FRomSize, eepromSize = Fm->Chip.FEepromSize, blank = Fm->Chip.FRomBlank,
              chipId = Fm->Chip.FChipId;
    Board([&](TSimBoard& b) {
      b.Chip.Rom.resize(romSize);
      for (int a = 0; a < romSize; ++a) b.Chip.Rom[a] = static_cast<uint16_t>((a * 37 + 5) & blank);
      b.Chip.Eeprom.resize(eepromSize);
      for (int a = 0; a < eepromSize; ++a) b.Chip.Eeprom[a] = static_cast<uint8_t>(255 - a);
      b.Chip.Id = {0x1, 0x2, 0xA, 0xB, 0x3, 0x4, 0xE, 0xF};
      b.Chip.Config = {0x3F31, 0x1F02, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707};
      b.Chip.ChipId = static_cast<uint16_t>(chipId);  // revision 0
    });
    // The image becomes the chip.
    Fm->ReadButtClick();
    Settle();
    EXPECT_TRUE(H.View.Messages.empty());
    H.View.Messages.clear();
  }
  void Verify() {
    Fm->VerfButtClick();
    Settle();
  }
  std::vector<std::string> Tail(size_t n) {
    const std::vector<std::string> all = Commands();
    return {all.end() - static_cast<long>(n), all.end()};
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
    TProjFm& fm = *rig.Fm;
    const TRomWords rom = fm.Image.FRomData;
    rig.Verify();
    ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Data verified"}) << c.chip;
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtInformation);
    EXPECT_EQ(rig.Tail(c.tail.size()), c.tail) << c.chip;
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
    EXPECT_EQ(fm.Image.FRomData, rom);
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
    TProjFm& fm = *rig.Fm;
    if (c.eeprom)
      fm.Image.FEepromData[c.address] = static_cast<uint8_t>(c.imageValue);
    else
      fm.Image.FRomData[c.address] = static_cast<uint16_t>(c.imageValue);
    rig.Board([&](TSimBoard& b) {
      if (c.eeprom)
        b.Chip.Eeprom[c.address] = static_cast<uint8_t>(c.chipValue);
      else
        b.Chip.Rom[c.address] = static_cast<uint16_t>(c.chipValue);
    });
    const TRomWords rom = fm.Image.FRomData;
    const TEepromBytes eeprom = fm.Image.FEepromData;
    rig.Verify();
    ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(rig.H.View.Messages[0].Type, mtError);
    // The board is switched off and the operation ends through Quit.
    EXPECT_EQ(rig.Tail(2), (std::vector<std::string>{Cmd(pcVoltagesOff), Cmd(pcQuit)}));
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
    EXPECT_EQ(fm.Image.FRomData, rom);
    EXPECT_EQ(fm.Image.FEepromData, eeprom);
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
      TProjFm& fm = *rig.Fm;
      rig.Board([&](TSimBoard& b) {
        b.ReadPieceSize = piece;
        if (eeprom)
          b.Chip.Eeprom[2] = 0x00;
        else
          b.Chip.Rom[2] = 0x0000;
      });
      const size_t delays = rig.H.Platform.Delays.size();
      rig.Verify();
      EXPECT_EQ(rig.H.View.Texts(),
                std::vector<std::string>{eeprom ? "EEPROM error at 0x0002\r\rGood 0xFD\rBad 0x00"
                                                : "ROM error at 0x0002\r\rGood 0x004F\rBad 0x0000"});
      EXPECT_EQ(rig.Tail(2), (std::vector<std::string>{Cmd(pcVoltagesOff), Cmd(pcQuit)}));
      EXPECT_EQ(rig.H.Platform.Delays.size(), delays);  // no reset pulse
      EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
      EXPECT_EQ(fm.Engine.Outcome().Kind, TOutcomeKind::Difference);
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
    rig.Fm->FuseEditFM.IDedit.Text = c.idText;
    rig.Verify();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{c.message}) << c.chip;
    EXPECT_EQ(rig.Fm->Engine.Step(), TStep::Idle);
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
    TProjFm& fm = *rig.Fm;
    const int good = fm.Config.FFuse[c.word];
    const int bad = good ^ 0x0101;
    rig.Board([&](TSimBoard& b) { b.Chip.Config[c.word - 1] = static_cast<uint16_t>(bad); });
    rig.Verify();
    char expected[80];
    std::snprintf(expected, sizeof expected, "Fuse error 0x%s\r\rGood 0x%04X\rBad 0x%04X", c.name, good, bad);
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{expected}) << c.chip << " " << c.word;
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  }
  // Bits above the core's word count too: a 14-bit word is compared in 16 bits.
  {
    VerifyRig rig("16F84A");
    rig.Board([](TSimBoard& b) { b.Chip.Config[0] |= 0x8000; });
    rig.Verify();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Fuse error 0x2007\r\rGood 0x3F31\rBad 0xBF31"});
  }
  // A second word of a one-word 14-bit chip is not compared.
  VerifyRig rig("16F84A");
  rig.Board([](TSimBoard& b) { b.Chip.Config[1] ^= 0x0101; });
  rig.Verify();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Data verified"});
}

TEST(Verify, NothingToVerifySendsNothing) {
  VerifyRig rig("16F84A");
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
  TProjFm& fm = *rig.Fm;
  fm.Image.FRomData.resize(0x100);
  rig.Board([](TSimBoard& b) { std::fill(b.Chip.Rom.begin() + 0x100, b.Chip.Rom.end(), 0x3FFF); });
  rig.Verify();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Data verified"});
  rig.H.View.Messages.clear();
  rig.Board([](TSimBoard& b) { b.Chip.Rom[0x200] = 0x0000; });
  rig.Verify();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"ROM error at 0x0200\r\rGood 0x3FFF\rBad 0x0000"});
}

TEST(Verify, CancelAtEitherMemoryResetsTheBoardAndLeavesTheImage) {
  for (bool inEeprom : {false, true}) {
    VerifyRig rig("16F84A");
    TProjFm& fm = *rig.Fm;
    rig.Board([](TSimBoard& b) { b.ReadPieceSize = 16; });
    const TRomWords rom = fm.Image.FRomData;
    const TEepromBytes eeprom = fm.Image.FEepromData;
    const size_t delaysBefore = rig.H.Platform.Delays.size(), commandsBefore = rig.Commands().size();
    bool pressed = false;
    rig.AfterEachNotification([&] {
      if (pressed || fm.Engine.Step() != (inEeprom ? TStep::VerifyEepromData : TStep::VerifyRomData) || fm.Engine.TransferCount() == 0) return;
      fm.CanButtClick();
      pressed = true;
    });
    rig.Verify();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(rig.H.View.Messages.empty());
    EXPECT_EQ(rig.H.Platform.Delays.size(), delaysBefore + 1);  // the reset pulse
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
    EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
    const std::vector<std::string> sent = rig.Tail(rig.Commands().size() - commandsBefore);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Cmd(pcCycleVoltages)), inEeprom ? 1 : 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Cmd(pcQuit)), 0);
    EXPECT_EQ(fm.Image.FRomData, rom);
    EXPECT_EQ(fm.Image.FEepromData, eeprom);
  }
}

TEST(Verify, WrongReplyIsADataError) {
  for (char command : {pcCycleVoltages, pcVoltagesOff}) {
    VerifyRig rig("16F84A");
    TProjFm& fm = *rig.Fm;
    const TRomWords rom = fm.Image.FRomData;
    // The handshake's own pcVoltagesOff must still be answered: break it after.
    rig.AfterEachNotification([&] {
      if (fm.Engine.Step() == TStep::VerifyRom)
        rig.Sim->With([&](TSimBoard& b) { b.Faults.Replies[Cmd(command)] = "?"; });
    });
    rig.Verify();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
    EXPECT_EQ(fm.Image.FRomData, rom);
  }
}

TEST(Verify, ProgrammingContinuesFromThePassWhenItsFlagsAreSet) {
  // Core type 10 programs its ID and configuration after the pass, from step 406.
  {
    VerifyRig rig(TestChip{"CORE10", 0x100, 0x40, 10, 0x3FFF});
    TProjFm& fm = *rig.Fm;
    std::vector<std::string> atHandOver;
    rig.AfterEachNotification([&] {
      if (fm.Engine.Step() == TStep::ProgramConfig && atHandOver.empty()) atHandOver = rig.Commands();
    });
    fm.VerfButtClick();
    fm.Engine.ContinueAfterVerify(true, false);
    rig.Settle();
    ASSERT_FALSE(atHandOver.empty());
    EXPECT_EQ(atHandOver.back(), Cmd(pcCycleVoltages));
    EXPECT_FALSE(rig.H.View.Shown("Data verified"));
  }
  // A 16-bit core keeps the voltages on (an echo) and programs its
  // configuration words once the ID has been checked.
  VerifyRig rig("18F452");
  TProjFm& fm = *rig.Fm;
  for (int n = 1; n <= 7; ++n) fm.Config.FFuse[n] = 0x1100 + n;
  bool handedOver = false;
  std::string status;
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::Fuses16Written || handedOver) return;
    handedOver = true;
    status = fm.Ctl.StatusLabel.Caption;
    EXPECT_TRUE(fm.Timer1.Enabled());
  });
  const size_t before = rig.Commands().size();
  fm.VerfButtClick();
  fm.Engine.ContinueAfterVerify(false, true);
  rig.Settle();
  EXPECT_TRUE(handedOver);
  EXPECT_EQ(status, "Programming Fuse...");
  const std::vector<std::string> sent = rig.Tail(rig.Commands().size() - before);
  const std::vector<std::string> expected{Cmd(pcReadEeprom), Cmd(pcEcho), Cmd(pcProgramFuses)};
  EXPECT_NE(std::search(sent.begin(), sent.end(), expected.begin(), expected.end()), sent.end());
  EXPECT_EQ(rig.Sim->Look([](const TSimBoard& b) { return b.Chip.Config[6]; }), 0x1107);
  EXPECT_FALSE(rig.H.View.Shown("Data verified"));
}

// The user may leave a result message up as long as they like: the watchdog
// is off meanwhile, so no probe and no reset come while it is shown.
TEST(Verify, AResultMessageLeftUpLongNeitherProbesNorResetsTheBoard) {
  struct Case {
    const char* chip;
    std::function<void(VerifyRig&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"16F84A", [](VerifyRig&) {}, "Data verified"},
      {"16F84A", [](VerifyRig& r) { r.Fm->Image.FRomData[0x10] = 0; },
       "ROM error at 0x0010\r\rGood 0x0000\rBad 0x0255"},
      {"16F84A", [](VerifyRig& r) { r.Fm->Image.FEepromData[2] = 0; }, "EEPROM error at 0x0002\r\rGood 0x00\rBad 0xFD"},
      {"16F84A", [](VerifyRig& r) { r.Fm->FuseEditFM.IDedit.Text = "12AC"; }, "ID error\r\rGood 12AC\rBad 12AB"},
      {"16F84A", [](VerifyRig& r) { r.Fm->Config.FFuse[1] = 0x3FFF; }, "Fuse error 0x2007\r\rGood 0x3FFF\rBad 0x3F31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    VerifyRig rig(c.chip);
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
    rig.Board([piece](TSimBoard& b) { b.ReadPieceSize = piece; });
    rig.Verify();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Data verified"});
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
    TProjFm& fm = *rig.Fm;
    ASSERT_EQ(fm.Config.FFuse[1], 0x3F31);
    fm.Config.FFuse[1] = 0x0F31;  // the file's bandgap bits: 00
    fm.Config.FCalInsertStyle = c.style;
    rig.Verify();
    EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{c.result});
  }
}
