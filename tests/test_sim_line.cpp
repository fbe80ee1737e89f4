// The simulated board behind a port: reached through the port map, persistent
// across opens, and paced like the 19200-baud line when asked.
#include <gtest/gtest.h>

#include <chrono>

#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"
#include "sim/SimLine.h"

TEST(SimPort, PlainSimIsABoardOfTypeOneMadeAtTheFirstOpen) {
  AppHarness h;
  h.Platform.Env["QUENZIL_COM1"] = "sim";
  TProjFm& fm = h.Start();
  ASSERT_TRUE(h.Platform.WaitFor([&] { return fm.Ctl.StatusLabel.Caption == "Qelta-A board connected"; }));
  ASSERT_TRUE(fm.FSimulatedBoard);
  EXPECT_FALSE(fm.FSimulatedBoard->LineSpeed());
  EXPECT_EQ(fm.Serial1.DeviceName(), "sim");
}

TEST(SimPort, BoardTypeAndLineSpeedFromTheEnvironment) {
  AppHarness h;
  h.Platform.Env["QUENZIL_COM1"] = "sim:2";
  h.Platform.Env["QUENZIL_SIM_SPEED"] = "line";
  TProjFm& fm = h.Start();
  // The default model is type 1: the greeting switches it to 2.
  ASSERT_TRUE(h.Platform.WaitFor([&] { return fm.Ctl.StatusLabel.Caption == "Quenzil board connected"; }));
  EXPECT_TRUE(fm.FSimulatedBoard->LineSpeed());
  EXPECT_EQ(fm.Engine.BoardType(), 2);
}

// "board" is the line plus the board's write times; "line" the line alone.
TEST(SimPort, BoardSpeedAlsoTakesTheBoardsWriteTimes) {
  for (const bool board : {false, true}) {
    SCOPED_TRACE(board ? "board" : "line");
    AppHarness h;
    h.Platform.Env["QUENZIL_COM1"] = "sim";
    h.Platform.Env["QUENZIL_SIM_SPEED"] = board ? "board" : "line";
    TProjFm& fm = h.Start();
    ASSERT_TRUE(h.Platform.WaitFor([&] { return fm.Ctl.StatusLabel.Caption == "Qelta-A board connected"; }));
    SelectTestChip(fm, {"SMALL", 64, 16, 6, 0x3FFF});
    fm.PutSelectedChipInSimulatedSocket();
    fm.Ctl.AutoUpdateFiles1.Checked = false;
    for (int a = 0; a < 64; ++a) fm.Image.FRomData.push_back(a);
    for (int a = 0; a < 16; ++a) fm.Image.FEepromData.push_back(a);
    fm.Config.FFuse[1] = 0x3F31;
    fm.ProgButtClick();
    ASSERT_TRUE(h.Platform.WaitFor([&] { return fm.Engine.Step() == TStep::Idle && !fm.Timer1.Enabled(); }, 10000));
    EXPECT_TRUE(fm.Engine.ProgramComplete());
    const TSimulatedBoard::TWriteTimes typical = TSimulatedBoard::TypicalWriteTimes();
    const auto least = typical.RomWord * 64 + typical.EepromByte * 16;
    if (board)
      EXPECT_GE(fm.FSimulatedBoard->WriteTime(), least);
    else
      EXPECT_EQ(fm.FSimulatedBoard->WriteTime().count(), 0);
  }
}

TEST(SimPort, TheBoardOutlivesThePortAndGreetsWhenItComesBack) {
  SimBoardRig rig(1);
  TProjFm& fm = rig.Start();
  rig.Board([](TSimBoard& b) { b.Chip.ChipId = 0x1234; });
  fm.Serial1.SetActive(false);  // DTR drops: the board is held in reset
  EXPECT_TRUE(rig.Sim->Look([](const TSimBoard& b) { return b.InReset(); }));
  fm.Serial1.SetActive(true);
  rig.Settle();
  EXPECT_EQ(fm.Engine.RxBuffer(), "");  // the greeting was taken by step 0
  EXPECT_EQ(rig.Sim->Look([](const TSimBoard& b) { return b.Chip.ChipId; }), 0x1234);
}

TEST(SimPort, LineSpeedTakesAtLeastTheWireTime) {
  SimBoardRig rig(1);
  rig.Sim->SetLineSpeed(true);
  TProjFm& fm = rig.Start();
  ASSERT_TRUE(rig.H.Platform.WaitFor([&] { return fm.Ctl.StatusLabel.Caption == "Qelta-A board connected"; }));
  rig.Select({"SMALL", 64, 16, 6, 0x3FFF});
  const long long before = rig.Sim->BytesToBoard() + rig.Sim->BytesToHost();
  const auto start = std::chrono::steady_clock::now();
  fm.ReadButtClick();
  // Wait for the read's end rather than a quiet line: at line speed the line
  // is briefly quiet while a piece crosses from the port's thread.
  ASSERT_TRUE(rig.H.Platform.WaitFor([&] { return fm.Engine.Step() == TStep::Idle && !fm.Timer1.Enabled(); }, 5000));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long bytes = rig.Sim->BytesToBoard() + rig.Sim->BytesToHost() - before;
  EXPECT_GT(bytes, 64 * 2 + 16 + 27);
  EXPECT_GE(elapsed, static_cast<double>(bytes) * 10.0 / 19200.0);
  EXPECT_EQ(fm.Image.FRomData.size(), 64u);
  EXPECT_EQ(fm.Image.FEepromData.size(), 16u);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  EXPECT_TRUE(rig.H.View.Messages.empty());
}

TEST(SimPort, AReplyThatArrivesWhileTheHandlerRunsIsNotifiedToo) {
  ManualPlatform platform;
  platform.Env["QUENZIL_COM1"] = "sim";
  auto board = std::make_shared<TSimulatedBoard>(1);
  TSerial serial(platform);
  serial.SetNotifyErrors(neEvent);
  serial.SimulatedBoard = [&](int) { return std::make_unique<TSimLine>(board); };
  serial.SetActive(true);
  ASSERT_TRUE(serial.Active());
  std::string received;
  serial.OnRxData = [&] {
    uint8_t byte = 0;
    while (serial.ReadByte(byte) == 1) received += static_cast<char>(byte);
    // The board answers at once: its reply is there before this returns.
    if (received == "Q") serial.WriteByte(pcQuit);
  };
  serial.WriteByte(pcQuit);
  EXPECT_TRUE(platform.WaitFor([&] { return received == "QQ"; }));
  serial.SetActive(false);
}
