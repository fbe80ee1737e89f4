// The protocol engine with nothing of the window: a chip record, an image and
// configuration words of its own, a host that records what it is shown, and
// the link to a simulated board. What the engine needs is what it is given.
#include <gtest/gtest.h>

#include <memory>

#include "ManualPlatform.h"
#include "RecordingHost.h"
#include "protocol/ProtocolEngine.h"
#include "protocol/WireProtocol.h"
#include "sim/SimLine.h"
#include "sim/SimulatedBoard.h"

// Runs a read and then a verify through the engine, with TSerial carrying the bytes to and from a
// simulated board. Received data reaches the engine through OnRxData, and results come back in the
// image, the configuration words, the host's records and Outcome. The order matters: the reset's
// greeting comes before the read, and the verify compares against the image the read filled.
TEST(EngineAlone, ReadsAndVerifiesAChipIntoTheImageItIsGiven) {
  ManualPlatform platform;
  platform.Env["QUENZIL_COM1"] = "sim:1";
  auto board = std::make_shared<TSimulatedBoard>(1);
  board->With([](TSimBoard& b) {
    b.Chip.Rom.resize(0x400);
    // The odd factor gives all 0x400 addresses different 14-bit words, so a misplaced word shows;
    // address 0x123 holds 0x2A14.
    for (int a = 0; a < 0x400; ++a) b.Chip.Rom[a] = static_cast<uint16_t>((a * 37 + 5) & 0x3FFF);
    b.Chip.Eeprom.assign(64, 0x5A);
    b.Chip.Id = {0x1, 0x2, 0x3, 0x4, 0xF, 0xF, 0xF, 0xF};
    b.Chip.Config[0] = 0x3FF1;
  });
  TSerial serial(platform);
  serial.SimulatedBoard = [&](int) { return std::make_unique<TSimLine>(board); };

  TChipRecord chip;
  chip.FRomSize = 0x400;
  chip.FEepromSize = 64;
  chip.FCoreType = 6;
  chip.FFuseCount = 1;
  chip.FFuseBlank[1] = 0x3FFF;
  TMemoryImage image;
  TConfigWords config;
  RecordingHost host;
  TProtocolEngine engine(chip, image, config, serial, host);
  // The engine takes the host by reference when built, so the link back can only be set
  // afterwards.
  host.Engine = &engine;
  TOperationOptions options;
  options.ChipName = "16F84A";
  options.IdText = "1234";
  serial.OnRxData = [&] { engine.Serial1RxData(); };
  serial.SetPort(1);
  serial.SetActive(true);
  ASSERT_TRUE(serial.Active());

  engine.ResetProgrammer();
  // The board greets after the reset.
  ASSERT_TRUE(platform.WaitFor([&] {
    return !host.Statuses.empty() && host.Statuses.back() == "Qelta-A board connected";
  })) << (host.Statuses.empty() ? "" : host.Statuses.back());

  engine.StartRead(options);
  ASSERT_TRUE(platform.WaitFor([&] { return host.Idle && engine.Step() == TStep::Idle; }));
  EXPECT_EQ(engine.Outcome().Kind, TOutcomeKind::Completed);
  ASSERT_EQ(image.FRomData.size(), 0x400u);
  EXPECT_EQ(image.FRomData[0x123], ((0x123 * 37 + 5) & 0x3FFF));
  EXPECT_EQ(image.FEepromData, TEepromBytes(64, 90));
  // Fuse words count from 1 here: the chip's Config[0] lands in FFuse[1].
  EXPECT_EQ(config.FFuse[1], 0x3FF1);
  EXPECT_EQ(host.IdsRead, std::vector<std::string>{"1234"});
  EXPECT_TRUE(image.FDataChanged);

  board->With([](TSimBoard& b) { b.Chip.Eeprom[9] = 0x00; });
  // Still true from the read; left so, it could not show that the verify had finished.
  host.Idle = false;
  engine.StartVerify(options);
  ASSERT_TRUE(platform.WaitFor([&] { return host.Idle && engine.Step() == TStep::Idle; }));
  EXPECT_EQ(engine.Outcome().Kind, TOutcomeKind::Difference);
  EXPECT_EQ(engine.Outcome().Area, "EEPROM");
  EXPECT_EQ(engine.Outcome().Address, 9);
  EXPECT_EQ(engine.Outcome().Expected, 0x5A);
  EXPECT_EQ(engine.Outcome().Found, 0);
  EXPECT_EQ(host.Messages.back(), "EEPROM error at 0x0009\r\rGood 0x5A\rBad 0x00");
  // The handler refers to the engine, which is destroyed before serial because it was declared
  // later.
  serial.OnRxData = nullptr;
}
