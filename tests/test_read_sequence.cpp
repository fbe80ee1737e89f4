// Reading chips of each core family from the simulated board into the image.
#include <gtest/gtest.h>

#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

std::string Cmd(char c) { return std::string(1, c); }

// A chip in the socket with recognisable contents.
void FillChip(TSimBoard& b, const TestChip& chip, int chipIdWord) {
  b.Chip.Rom.resize(chip.RomSize);
  for (int a = 0; a < chip.RomSize; ++a) b.Chip.Rom[a] = static_cast<uint16_t>((a * 37 + 5) & chip.RomBlank);
  b.Chip.Eeprom.resize(chip.EepromSize);
  for (int a = 0; a < chip.EepromSize; ++a) b.Chip.Eeprom[a] = static_cast<uint8_t>(255 - a);
  b.Chip.Id = {0x1, 0x2, 0xA, 0xB, 0x3, 0x4, 0xE, 0xF};
  b.Chip.Config = {0x3F31, 0x1F02, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707};
  b.Chip.ChipId = static_cast<uint16_t>(chipIdWord);
}

struct ReadRig : SimBoardRig {
  // A chip of the shipped chip list.
  explicit ReadRig(const std::string& name, int chipIdWord = 0xFFFF) {
    UseShippedChipFile();
    Start();
    EXPECT_TRUE(SelectChip(name)) << name;
    Fill(chipIdWord);
  }
  // A chip shape that no chip list holds.
  explicit ReadRig(const TestChip& chip) {
    Start();
    Select(chip);
    Fill(0xFFFF);
  }
  void Fill(int chipIdWord) {
    TestChip shape{Fm->Ctl.ChipSelect.Text(), Fm->Chip.FRomSize, Fm->Chip.FEepromSize, Fm->Chip.FCoreType,
                   Fm->Chip.FRomBlank};
    Board([&](TSimBoard& b) { FillChip(b, shape, chipIdWord); });
  }
  void Read() {
    Fm->ReadButtClick();
    Settle();
  }
  TSimChip Chip() {
    return Sim->Look([](const TSimBoard& b) { return b.Chip; });
  }
  // The user presses Cancel once the first words are in.
  void CancelOnceReading() {
    AfterEachNotification([this, pressed = false]() mutable {
      if (Fm->Image.FRomData.empty() || pressed) return;
      Fm->CanButtClick();
      pressed = true;
    });
  }
  // The image holds the chip's ROM and EEPROM.
  void ExpectImageIsChip() {
    const TSimChip chip = Chip();
    EXPECT_EQ(Fm->Image.FRomData, chip.Rom);
    EXPECT_EQ(Fm->Image.FEepromData, chip.Eeprom);
  }
};

}  // namespace

TEST(Read, FourteenBitChipWithEeprom) {
  ReadRig rig("16F84A", 0x0563);
  TProjFm& fm = *rig.Fm;
  rig.Read();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  rig.ExpectImageIsChip();
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "12AB");
  EXPECT_EQ(fm.Config.FFuse[1], 0x3F31);
  EXPECT_EQ(fm.Config.FFuse[2], 0x1F02);
  EXPECT_EQ(fm.Config.FFuse[3], 0x0303);
  EXPECT_TRUE(fm.Image.FDataChanged);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_EQ(fm.Ctl.ProgressBar1.Position, 0);
  EXPECT_EQ(fm.Ctl.ProgressBar1.Max, 0x40);  // the EEPROM phase set it last
  const std::vector<std::string> tail{Cmd(pcVoltagesOn), Cmd(pcReadRom),     Cmd(pcCycleVoltages),
                                      Cmd(pcReadEeprom), Cmd(pcVoltagesOff), Cmd(pcQuit)};
  const std::vector<std::string> commands = rig.Commands();
  EXPECT_EQ(std::vector<std::string>(commands.end() - 6, commands.end()), tail);
}

// Chips whose ID follows the program memory: those flagged by name, and
// every chip of core type 12, whose ID load and save also treat as real.
TEST(Read, TwelveBitChipWithIdAfterRom) {
  for (const std::string name : {"16F54", "12F508"}) {
    ReadRig rig(name);
    TProjFm& fm = *rig.Fm;
    rig.Read();
    EXPECT_TRUE(rig.H.View.Messages.empty()) << name;
    rig.ExpectImageIsChip();
    EXPECT_TRUE(fm.Image.FEepromData.empty());
    EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "12AB") << name;
    EXPECT_EQ(fm.Config.FFuse[1], 0x3F31);
    EXPECT_FALSE(rig.Sent(Cmd(pcReadEeprom)));
    EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  }
}

TEST(Read, TwelveBitChipWithoutIdAfterRomKeepsTheIdText) {
  ReadRig rig("12C508");
  TProjFm& fm = *rig.Fm;
  rig.Read();
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FFFF");  // as the image reset left it
  EXPECT_EQ(fm.Config.FFuse[1], 0x3F31);
  EXPECT_EQ(fm.Image.FRomData.size(), 0x200u);
}

TEST(Read, ChipWithoutEepromGoesStraightToTheConfiguration) {
  ReadRig rig("16F73");
  TProjFm& fm = *rig.Fm;
  rig.Read();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Image.FRomData.size(), 0x1000u);
  EXPECT_TRUE(fm.Image.FEepromData.empty());
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "12AB");
  const std::vector<std::string> commands = rig.Commands();
  EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
            (std::vector<std::string>{Cmd(pcReadRom), Cmd(pcVoltagesOff), Cmd(pcQuit)}));
}

TEST(Read, SixteenBitChipEchoesAndTakesSevenWordsAndEightIdDigits) {
  ReadRig rig("18F452", 0x0424);
  TProjFm& fm = *rig.Fm;
  rig.Read();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  rig.ExpectImageIsChip();
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "12AB34EF");
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(fm.Config.FFuse[n], rig.Chip().Config[n - 1]) << n;
  // After the handshake's own pcVoltagesOn, echoes stand in for the voltage commands.
  const std::vector<std::string> commands = rig.Commands();
  const std::string echo = Cmd(pcEcho);
  EXPECT_EQ(std::vector<std::string>(commands.end() - 8, commands.end()),
            (std::vector<std::string>{Cmd(pcReadConfig), echo, echo, Cmd(pcReadRom), echo, Cmd(pcReadEeprom),
                                      Cmd(pcVoltagesOff), Cmd(pcQuit)}));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}

TEST(Read, RomSizeNotAMultipleOfEightKeepsTheWholeLastBlock) {
  ReadRig rig({"ODD", 10, 0, 6, 0x3FFF});
  rig.Read();
  ASSERT_EQ(rig.Fm->Image.FRomData.size(), 16u);
  EXPECT_EQ(rig.Fm->Image.FRomData[15], 16383);
}

TEST(Read, ChipWithoutRomStoresOneBlockAndEndsThroughQuit) {
  ReadRig rig({"EEONLY", 0, 0x80, 6, 0x3FFF});
  TProjFm& fm = *rig.Fm;
  rig.Read();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Image.FRomData.size(), 8u);
  EXPECT_EQ(fm.Image.FEepromData.size(), 0x80u);
  EXPECT_EQ(fm.FuseEditFM.IDedit.Text, "FFFF");  // not taken from the chip
  EXPECT_TRUE(fm.Image.FDataChanged);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}

TEST(Read, FortyBytesInOneNotificationStoreTwoBlocksAndKeepEight) {
  ReadRig rig("16F84A", 0x0560);
  TProjFm& fm = *rig.Fm;
  rig.Board([](TSimBoard& b) { b.ReadPieceSize = 40; });
  size_t words = 0, kept = 0;
  int position = -1, flyPosition = -1;
  rig.AfterEachNotification([&] {
    if (position >= 0 || fm.Image.FRomData.empty()) return;
    words = fm.Image.FRomData.size();
    kept = fm.Engine.RxBuffer().size();
    position = fm.Ctl.ProgressBar1.Position;
    flyPosition = fm.FlyForm.ProgressBar1.Position;
  });
  rig.Read();
  EXPECT_EQ(words, 16u);
  EXPECT_EQ(kept, 8u);
  EXPECT_EQ(position, 16);
  EXPECT_EQ(flyPosition, 16);
  rig.ExpectImageIsChip();
}

// Stray bytes behind the block that completes the ROM, in the same piece:
// they are no part of the reply the EEPROM pass waits for, and are dropped.
TEST(Read, BytesAfterTheLastRomBlockDoNotReachTheEepromPass) {
  ReadRig rig("16F84A", 0x0560);
  TProjFm& fm = *rig.Fm;
  rig.Board([](TSimBoard& b) { b.ReadPieceSize = 24; });
  bool strayed = false;
  rig.AfterEachNotification([&] {
    // The last piece, 8 bytes, is on its way now: the stray bytes join it.
    const size_t arrived = static_cast<size_t>(fm.Engine.TransferCount()) * 2 + fm.Engine.RxBuffer().size();
    if (strayed || fm.Engine.Step() != TStep::ReadRomData || arrived != 0x800 - 8) return;
    rig.Sim->Arrive("\x3F\xFF\x12");
    strayed = true;
  });
  rig.Read();
  EXPECT_TRUE(strayed);
  EXPECT_TRUE(rig.H.View.Messages.empty()) << rig.H.View.Texts().front();
  rig.ExpectImageIsChip();
}

TEST(Read, CancelResetsTheBoardAndKeepsThePartialImage) {
  ReadRig rig("16F84A", 0x0560);
  TProjFm& fm = *rig.Fm;
  rig.Board([](TSimBoard& b) { b.ReadPieceSize = 64; });
  rig.CancelOnceReading();
  rig.Read();
  // The next piece met the cancellation point before its blocks were stored.
  EXPECT_EQ(fm.Image.FRomData.size(), 32u);
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000}));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_FALSE(fm.Engine.Cancelled());
  EXPECT_FALSE(rig.Sent(Cmd(pcReadEeprom)));
}

TEST(Read, AChangedImageIsOfferedForSavingFirst) {
  ReadRig rig("16F84A", 0x0560);
  TProjFm& fm = *rig.Fm;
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
  rig.Read();
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  // After a read the image counts as changed: the next read asks again.
  rig.H.View.Messages.clear();
  rig.H.View.Answers = {mrNo};
  rig.Read();
  EXPECT_EQ(rig.H.View.Messages.size(), 1u);
}

TEST(Read, WrongReplyKeepsWhatWasRead) {
  ReadRig rig("16F84A", 0x0560);
  TProjFm& fm = *rig.Fm;
  rig.Board([](TSimBoard& b) { b.Faults.Replies[std::string(1, pcCycleVoltages)] = "?"; });
  rig.Read();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Received data error.\r\rAbout to apply reset..."});
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  EXPECT_TRUE(fm.Image.FEepromData.empty());
}

// The board's greeting after the cancel's reset comes at once, not after the
// rest of the cut-off read would have crossed the line.
TEST(Read, CancelAtLineSpeedEndsWithTheBoardsGreeting) {
  ReadRig rig({"BIG", 0x2000, 0, 6, 0x3FFF});
  TProjFm& fm = *rig.Fm;
  rig.Sim->SetLineSpeed(true);
  rig.CancelOnceReading();
  rig.Read();
  // The uncancelled read would take 8.5 s on the line.
  EXPECT_TRUE(rig.Settle(3000));
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  rig.Ticks(20);
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_LT(fm.Image.FRomData.size(), 0x2000u);
  EXPECT_FALSE(fm.Timer1.Enabled());
}
