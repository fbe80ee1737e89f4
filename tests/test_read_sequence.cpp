// Reading chips of each core family from the simulated board into the image:
// the engine alone for the sequence, the controller for the save question.
#include <gtest/gtest.h>

#include "ChipChoice.h"
#include "EngineRig.h"
#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

std::string Cmd(char c) { return std::string(1, c); }

// The engine on a board whose socket holds a filled chip.
struct ReadRig : EngineRig {
  explicit ReadRig(const std::string& name, int chipIdWord = 0xFFFF) : ReadRig(ShippedChip(name), chipIdWord) {}
  explicit ReadRig(const TestChip& chip) : ReadRig(ChipOfShape(chip), 0xFFFF) {}
  ReadRig(const TChipChoice& choice, int chipIdWord) {
    Chip = choice.Chip;
    Options = choice.Options;
    Change([&](TSimBoard& b) { FillChip(b, Chip, chipIdWord); });
    EXPECT_TRUE(Connect());
  }
  void Read() {
    Run([this] { Engine.StartRead(Options); });
    Settle();
  }
  // Cancel is pressed once the first words are in.
  void CancelOnceReading() {
    AfterEachNotification([this, pressed = false]() mutable {
      if (Image.FRomData.empty() || pressed) return;
      Engine.Cancel();
      pressed = true;
    });
  }
  // The image holds the chip's ROM and EEPROM.
  void ExpectImageIsChip() {
    const TSimChip chip = SimChip();
    EXPECT_EQ(Image.FRomData, chip.Rom);
    EXPECT_EQ(Image.FEepromData, chip.Eeprom);
  }
};

}  // namespace

TEST(Read, FourteenBitChipWithEeprom) {
  ReadRig rig("16F84A", 0x0563);
  rig.Read();
  EXPECT_TRUE(rig.Host.Messages.empty());
  rig.ExpectImageIsChip();
  EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{"12AB"});
  EXPECT_EQ(rig.Config.FFuse[1], 0x3F31);
  EXPECT_EQ(rig.Config.FFuse[2], 0x1F02);
  EXPECT_EQ(rig.Config.FFuse[3], 0x0303);
  EXPECT_TRUE(rig.Image.FDataChanged);
  EXPECT_EQ(rig.Engine.Step(), TStep::Idle);
  EXPECT_EQ(rig.Engine.Outcome().Kind, TOutcomeKind::Completed);
  EXPECT_TRUE(rig.Host.ReadyShown);
  EXPECT_FALSE(rig.Host.Watchdog);
  EXPECT_EQ(rig.Host.Progress, 0);
  EXPECT_EQ(rig.Host.ProgressMax, 0x40);  // the EEPROM phase set it last
  EXPECT_EQ(rig.LastCommands(6), (std::vector<std::string>{Cmd(pcVoltagesOn), Cmd(pcReadRom), Cmd(pcCycleVoltages),
                                                           Cmd(pcReadEeprom), Cmd(pcVoltagesOff), Cmd(pcQuit)}));
}

// Chips whose ID follows the program memory: those flagged by name, and
// every chip of core type 12, whose ID load and save also treat as real.
TEST(Read, TwelveBitChipWithIdAfterRom) {
  for (const std::string name : {"16F54", "12F508"}) {
    ReadRig rig(name);
    rig.Read();
    EXPECT_TRUE(rig.Host.Messages.empty()) << name;
    rig.ExpectImageIsChip();
    EXPECT_TRUE(rig.Image.FEepromData.empty());
    EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{"12AB"}) << name;
    EXPECT_EQ(rig.Config.FFuse[1], 0x3F31);
    EXPECT_FALSE(rig.Sent(Cmd(pcReadEeprom)));
    EXPECT_TRUE(rig.Host.ReadyShown);
  }
}

TEST(Read, TwelveBitChipWithoutIdAfterRomKeepsTheIdText) {
  ReadRig rig("12C508");
  rig.Read();
  EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{"-"});  // no ID text handed over
  EXPECT_EQ(rig.Config.FFuse[1], 0x3F31);
  EXPECT_EQ(rig.Image.FRomData.size(), 0x200u);
}

TEST(Read, ChipWithoutEepromGoesStraightToTheConfiguration) {
  ReadRig rig("16F73");
  rig.Read();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Image.FRomData.size(), 0x1000u);
  EXPECT_TRUE(rig.Image.FEepromData.empty());
  EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{"12AB"});
  EXPECT_EQ(rig.LastCommands(3), (std::vector<std::string>{Cmd(pcReadRom), Cmd(pcVoltagesOff), Cmd(pcQuit)}));
}

TEST(Read, SixteenBitChipEchoesAndTakesSevenWordsAndEightIdDigits) {
  ReadRig rig("18F452", 0x0424);
  rig.Read();
  EXPECT_TRUE(rig.Host.Messages.empty());
  rig.ExpectImageIsChip();
  EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{"12AB34EF"});
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(rig.Config.FFuse[n], rig.SimChip().Config[n - 1]) << n;
  // After the handshake's own pcVoltagesOn, echoes stand in for the voltage commands.
  const std::string echo = Cmd(pcEcho);
  EXPECT_EQ(rig.LastCommands(8), (std::vector<std::string>{Cmd(pcReadConfig), echo, echo, Cmd(pcReadRom), echo,
                                                           Cmd(pcReadEeprom), Cmd(pcVoltagesOff), Cmd(pcQuit)}));
  EXPECT_TRUE(rig.Host.ReadyShown);
}

TEST(Read, RomSizeNotAMultipleOfEightKeepsTheWholeLastBlock) {
  ReadRig rig(TestChip{"ODD", 10, 0, 6, 0x3FFF});
  rig.Read();
  ASSERT_EQ(rig.Image.FRomData.size(), 16u);
  EXPECT_EQ(rig.Image.FRomData[15], 16383);
}

TEST(Read, ChipWithoutRomStoresOneBlockAndEndsThroughQuit) {
  ReadRig rig(TestChip{"EEONLY", 0, 0x80, 6, 0x3FFF});
  rig.Read();
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_EQ(rig.Image.FRomData.size(), 8u);
  EXPECT_EQ(rig.Image.FEepromData.size(), 0x80u);
  EXPECT_EQ(rig.Host.IdsRead, std::vector<std::string>{"-"});  // not taken from the chip
  EXPECT_TRUE(rig.Image.FDataChanged);
  EXPECT_TRUE(rig.Host.ReadyShown);
}

TEST(Read, FortyBytesInOneNotificationStoreTwoBlocksAndKeepEight) {
  ReadRig rig("16F84A", 0x0560);
  rig.Change([](TSimBoard& b) { b.ReadPieceSize = 40; });
  size_t words = 0, kept = 0;
  int position = -1;
  rig.AfterEachNotification([&] {
    if (position >= 0 || rig.Image.FRomData.empty()) return;
    words = rig.Image.FRomData.size();
    kept = rig.Engine.RxBuffer().size();
    position = rig.Host.Progress;
  });
  rig.Read();
  EXPECT_EQ(words, 16u);
  EXPECT_EQ(kept, 8u);
  EXPECT_EQ(position, 16);  // one position for the window's bar and the fly form's
  rig.ExpectImageIsChip();
}

// Stray bytes behind the block that completes the ROM, in the same piece:
// they are no part of the reply the EEPROM pass waits for, and are dropped.
TEST(Read, BytesAfterTheLastRomBlockDoNotReachTheEepromPass) {
  ReadRig rig("16F84A", 0x0560);
  rig.Change([](TSimBoard& b) { b.ReadPieceSize = 24; });
  bool strayed = false;
  rig.AfterEachNotification([&] {
    // The last piece, 8 bytes, is on its way now: the stray bytes join it.
    const size_t arrived = static_cast<size_t>(rig.Engine.TransferCount()) * 2 + rig.Engine.RxBuffer().size();
    if (strayed || rig.Engine.Step() != TStep::ReadRomData || arrived != 0x800 - 8) return;
    rig.Board->Arrive("\x3F\xFF\x12");
    strayed = true;
  });
  rig.Read();
  EXPECT_TRUE(strayed);
  EXPECT_TRUE(rig.Host.Messages.empty()) << rig.Host.Messages.front();
  rig.ExpectImageIsChip();
}

TEST(Read, CancelResetsTheBoardAndKeepsThePartialImage) {
  ReadRig rig("16F84A", 0x0560);
  rig.Change([](TSimBoard& b) { b.ReadPieceSize = 64; });
  rig.CancelOnceReading();
  rig.Read();
  // The next piece met the cancellation point before its blocks were stored.
  EXPECT_EQ(rig.Image.FRomData.size(), 32u);
  EXPECT_EQ(rig.Host.Delays, (std::vector<int>{1000, 1000}));  // the connection's reset and the cancel's
  EXPECT_EQ(rig.Host.Statuses.back(), "Qelta-A board connected");
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_FALSE(rig.Engine.Cancelled());
  EXPECT_FALSE(rig.Sent(Cmd(pcReadEeprom)));
}

TEST(Read, WrongReplyKeepsWhatWasRead) {
  ReadRig rig("16F84A", 0x0560);
  rig.Change([](TSimBoard& b) { b.Faults.Replies[std::string(1, pcCycleVoltages)] = "?"; });
  rig.Read();
  EXPECT_EQ(rig.Host.Messages, std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
  EXPECT_EQ(rig.Image.FRomData.size(), 0x400u);
  EXPECT_TRUE(rig.Image.FEepromData.empty());
}

// The board's greeting after the cancel's reset comes at once, not after the
// rest of the cut-off read would have crossed the line.
TEST(Read, CancelAtLineSpeedEndsWithTheBoardsGreeting) {
  ReadRig rig(TestChip{"BIG", 0x2000, 0, 6, 0x3FFF});
  rig.Board->SetLineSpeed(true);
  rig.CancelOnceReading();
  rig.Read();
  // The uncancelled read would take 8.5 s on the line.
  EXPECT_TRUE(rig.Settle(3000));
  EXPECT_EQ(rig.Host.Statuses.back(), "Qelta-A board connected");
  for (int i = 0; i < 20; ++i) {
    rig.Platform.Advance(100);
    rig.Settle();
  }
  EXPECT_TRUE(rig.Host.Messages.empty());
  EXPECT_LT(rig.Image.FRomData.size(), 0x2000u);
  EXPECT_FALSE(rig.Host.Watchdog);
}

// The controller asks before a read replaces a changed image.
TEST(Read, AChangedImageIsOfferedForSavingFirst) {
  SimBoardRig rig;
  rig.UseShippedChipFile();
  TProjFm& fm = rig.Start();
  ASSERT_TRUE(rig.SelectChip("16F84A"));
  rig.Board([](TSimBoard& b) {
    b.Chip.Rom.assign(0x400, 0x3FFF);
    b.Chip.Eeprom.assign(0x40, 0xFF);
    b.Chip.ChipId = 0x0560;
  });
  fm.Image.FDataChanged = true;
  fm.Image.FRomData = {1};
  rig.H.View.Answers = {mrCancel};
  const size_t before = rig.Commands().size();
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Data file has changed.\r\rDo you wish to save it?"});
  EXPECT_EQ(rig.H.View.Messages[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(rig.Commands().size(), before);
  EXPECT_EQ(fm.Image.FRomData, TRomWords{1});

  rig.H.View.Answers = {mrNo};
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  // After a read the image counts as changed: the next read asks again.
  rig.H.View.Messages.clear();
  rig.H.View.Answers = {mrNo};
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Messages.size(), 1u);
}
