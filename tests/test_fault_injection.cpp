// Bad hardware end to end: the device vanishes mid-read, the board falls
// silent mid-block, sends garbage, or answers slowly near the watchdog's
// limit. Each run ends idle, with the image as far as the read got, no file
// touched, and the port usable again once the device is back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "SerialTestKit.h"
#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

const TestChip k16F84A{"16F84A", 0x400, 0x40, 6, 0x3FFF, 0x0560};
const std::string kNotResponding = "The board is not responding\r\rAbout to apply reset...";
const std::string kResetFailedOnCom1 = "Reset failed. Please check...\r\rCommunications port, currently [ COM 1 ]";

void FillChip(TSimBoard& b) {
  b.Chip.Rom.resize(k16F84A.RomSize);
  for (int a = 0; a < k16F84A.RomSize; ++a) b.Chip.Rom[a] = static_cast<uint16_t>((a * 37 + 5) & 0x3FFF);
  b.Chip.Eeprom.assign(k16F84A.EepromSize, 0x5A);
  b.Chip.ChipId = 0x0560;
}

// What the program directory holds: names, sizes and modification times.
using TFileStates = std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>>;
TFileStates Files(const std::string& dir) {
  TFileStates files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename()] = {e.file_size(), e.last_write_time()};
  return files;
}

bool Idle(const TProjFm& fm) {
  return fm.Engine.Step() == TStep::Idle && !fm.Timer1.Enabled() && fm.Ctl.ButtonPanelEnabled &&
         fm.Ctl.ChipSelect.Enabled;
}

// The image holds a prefix of the chip's ROM, in whole blocks of 8 words.
void ExpectRomPrefix(const TProjFm& fm, size_t below) {
  EXPECT_LT(fm.Image.FRomData.size(), below);
  EXPECT_EQ(fm.Image.FRomData.size() % 8, 0u);
  for (size_t a = 0; a < fm.Image.FRomData.size(); ++a) ASSERT_EQ(fm.Image.FRomData[a], ((a * 37 + 5) & 0x3FFF)) << a;
}

// No answer: the probe, then a reset that brings no greeting. The messages
// name the port; the engine is idle with the words read so far; no file in
// the program directory changed.
void ExpectLostBoardReported(SimBoardRig& rig, const TFileStates& files) {
  rig.Ticks(18 + 14);
  ASSERT_EQ(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(rig.H.View.Messages[0].Text, kNotResponding);
  EXPECT_EQ(rig.H.View.Messages[1].Text.rfind(kResetFailedOnCom1, 0), 0u);
  EXPECT_TRUE(Idle(*rig.Fm));
  EXPECT_EQ(Files(rig.H.Dir.Path), files);
}

// What programming reads but must never change: the image, the fuses and
// ID, and whether there are changes to save.
struct TImageState {
  TRomWords Rom;
  TEepromBytes Eeprom;
  std::array<int32_t, 8> Fuse;
  std::string Id;
  bool Changed;
  bool operator==(const TImageState&) const = default;
};
TImageState Image(const TProjFm& fm) {
  return {fm.Image.FRomData, fm.Image.FEepromData, fm.Config.FFuse, fm.FuseEditFM.IDedit.Text, fm.Image.FDataChanged};
}

// The test chip selected, with an image unlike the chip's: configuration
// words that are not all erased (so no fuse question), an ID, and the blank
// check's question switched off.
void ReadyToProgram(SimBoardRig& rig) {
  rig.Select(k16F84A);
  TProjFm& fm = *rig.Fm;
  fm.Ctl.IgnoreBlankCheck1.Checked = true;
  fm.Image.FRomData.clear();
  for (int a = 0; a < k16F84A.RomSize; ++a) fm.Image.FRomData.push_back((a * 11 + 3) & 0x3FFF);
  fm.Image.FEepromData.assign(k16F84A.EepromSize, 66);
  fm.Config.FFuse[1] = 0x3FF2;
  fm.FuseEditFM.IDedit.Text = "12AB";
}

// The simulated board's logic behind a pseudo-terminal, answered from a pump
// thread on the master side; the host opens the slave through a link that
// plays the device node. A pty carries no DTR, so the test greets for the
// board after each reset.
class PtyBoard {
 public:
  explicit PtyBoard(std::string node) : Node(std::move(node)) {
    FillChip(Board);
    Board.ReadPieceSize = 64;
  }
  ~PtyBoard() { Stop(); }

  const std::string Node;
  TSimBoard Board{1};  // touched by the pump only while it runs
  // Pieces of the reply to this command (leading bytes) sent before the
  // device vanishes; -1: never.
  std::string VanishDuring = std::string(1, pcReadRom);
  int VanishAfterPieces = -1;
  std::atomic<bool> Vanished{false};

  // The device node appears: a new pty behind the same name, and the board
  // behind it starts afresh.
  void Plug() {
    Stop();
    Board.SetDtr(!Board.RunLevel);
    Board.SetDtr(Board.RunLevel);
    Board.TakeOutput();
    FPty = std::make_unique<Pty>();
    std::filesystem::remove(Node);
    std::filesystem::create_symlink(FPty->Path, Node);
    Vanished = false;
    FStop = false;
    FPump = std::thread([this] { Pump(); });
  }
  void Greet() { FPty->Send(std::string{'B', 1}); }
  // Pulled out at a moment of the test's choosing.
  void Unplug() {
    Stop();
    Vanish();
  }

 private:
  void Stop() {
    FStop = true;
    if (FPump.joinable()) FPump.join();
  }
  void Pump() {
    int pieces = 0;
    while (!FStop) {
      pollfd p{FPty->Master, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(FPty->Master, buffer, sizeof buffer);
      if (n <= 0) continue;
      Board.Receive(std::string(buffer, static_cast<size_t>(n)));
      while (Board.HasOutput()) {
        const std::string piece = Board.TakePiece();
        const bool during = !Board.Commands.empty() && Board.Commands.back() == VanishDuring;
        if (during && VanishAfterPieces >= 0 && pieces++ >= VanishAfterPieces) {
          Vanish();
          return;
        }
        FPty->Send(piece);
        // A pause between pieces, as a board sending block after block.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  // Unplugged: the host's reads fail with EIO and it hangs up; then the node goes.
  void Vanish() {
    close(FPty->Master);
    close(FPty->Slave);
    FPty->Master = FPty->Slave = -1;
    std::filesystem::remove(Node);
    Vanished = true;
  }

  std::unique_ptr<Pty> FPty;
  std::thread FPump;
  std::atomic<bool> FStop{true};
};

// The rig with port 1 on a PtyBoard's device node.
struct PtyRig : SimBoardRig {
  PtyBoard Device{H.Dir.Path + "ttyQZ0"};

  bool Until(const std::function<bool()>& done) { return H.Platform.WaitFor(done, 5000); }
  bool Connected() const { return Fm->Ctl.StatusLabel.Caption == "Qelta-A board connected"; }
  // Plugs the device in and starts; the board greets after the start-up's reset.
  TProjFm& StartOnPty(const TStringList& args = {}) {
    Device.Plug();
    H.UsePort(1, Device.Node);
    Start(args);
    Device.Greet();
    return *Fm;
  }
  // Plugged in again: switching the port off and on reaches the new device.
  bool Replug() {
    Fm->SerialOff1Click();
    return PlugAndSwitchOn();
  }
  bool PlugAndSwitchOn() {
    Device.VanishAfterPieces = -1;
    Device.Plug();
    Fm->SerialOff1Click();
    Device.Greet();
    return Until([this] { return Connected(); });
  }
  // Under each message: the device node, and that it went away.
  void ExpectDeviceNamed() const {
    for (const FakeView::Message& m : H.View.Messages)
      EXPECT_EQ(m.Detail, Device.Node + ": Input/output error (the device was disconnected)");
  }
};

// A HEX file of two ROM blocks for a 14-bit chip, with a configuration word
// so the fuse question stays away.
const char kTwoBlockHex[] =
    ":1000000005002A004F0074009900BE00E3000801BB\r\n"
    ":100010002D01520177019C01C101E6010B02300262\r\n"
    ":1000200055027A029F02C402E9020E033303580309\r\n"
    ":02400E00F23F7F\r\n"
    ":00000001FF\r\n";

}  // namespace

TEST(DeviceVanishes, MidReadOnAPseudoTerminal) {
  PtyRig rig;
  rig.Device.VanishAfterPieces = 5;
  TProjFm& fm = rig.StartOnPty();
  ASSERT_TRUE(rig.Until([&] { return rig.Connected(); }));
  rig.Select(k16F84A);
  const auto files = Files(rig.H.Dir.Path);

  fm.ReadButtClick();
  ASSERT_TRUE(rig.Until([&] { return rig.Device.Vanished.load(); }));
  rig.Settle();
  ExpectLostBoardReported(rig, files);
  ExpectRomPrefix(fm, 0x400);
  rig.ExpectDeviceNamed();

  ASSERT_TRUE(rig.Replug());
  fm.ReadButtClick();
  ASSERT_TRUE(rig.Until([&] { return fm.Ctl.StatusLabel.Caption == "Ready"; }));
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  EXPECT_EQ(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(fm.Serial1.DeviceFault(), "");
}

// Put back after it went: the user's Reset opens the new device behind the
// port's name, with no need to switch the port off and on.
TEST(DeviceVanishes, AResetReachesTheDeviceOncePutBack) {
  PtyRig rig;
  rig.Device.VanishAfterPieces = 5;
  TProjFm& fm = rig.StartOnPty();
  ASSERT_TRUE(rig.Until([&] { return rig.Connected(); }));
  rig.Select(k16F84A);
  fm.ReadButtClick();
  ASSERT_TRUE(rig.Until([&] { return rig.Device.Vanished.load(); }));
  rig.Settle();
  rig.Ticks(18 + 14);
  ASSERT_EQ(rig.H.View.Messages.size(), 2u);

  rig.Device.VanishAfterPieces = -1;
  rig.Device.Plug();
  fm.Reset1Click();
  rig.Device.Greet();
  ASSERT_TRUE(rig.Until([&] { return rig.Connected(); }));
  EXPECT_EQ(fm.Serial1.DeviceFault(), "");
  fm.ReadButtClick();
  ASSERT_TRUE(rig.Until([&] { return fm.Ctl.StatusLabel.Caption == "Ready"; }));
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  EXPECT_EQ(rig.H.View.Messages.size(), 2u);
}

// While the board waits for a chip no watchdog runs; a device that goes
// then still ends automatic programming, with the messages that name it.
TEST(DeviceVanishes, WhileAutomaticProgrammingWaitsForAChip) {
  PtyRig rig;
  // An empty socket: the board answers "PA" and then waits. With a chip in
  // it, its "Y" may come with the "PA" and programming would start at once.
  rig.Device.Board.ChipPresent = false;
  TProjFm& fm = rig.StartOnPty();
  ASSERT_TRUE(rig.Until([&] { return rig.Connected(); }));
  ReadyToProgram(rig);
  const auto files = Files(rig.H.Dir.Path);
  fm.AutoProgramClick();
  ASSERT_TRUE(rig.Until([&] { return fm.Engine.Step() == TStep::WaitInsertion; }));
  EXPECT_FALSE(fm.Timer1.Enabled());
  rig.Device.Unplug();
  ASSERT_TRUE(rig.Until([&] { return !fm.Serial1.DeviceFault().empty(); }));
  rig.Ticks(14);
  ASSERT_EQ(rig.H.View.Messages.size(), 1u);
  EXPECT_EQ(rig.H.View.Messages[0].Text.rfind(kResetFailedOnCom1, 0), 0u);
  rig.ExpectDeviceNamed();
  EXPECT_TRUE(Idle(fm));
  EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
  EXPECT_EQ(Files(rig.H.Dir.Path), files);
}

// Gone while ROM blocks go out: programming leaves the image as it was, and
// once the device is back the chip programs.
TEST(DeviceVanishes, MidProgramOnAPseudoTerminal) {
  PtyRig rig;
  rig.Device.VanishDuring = std::string(1, pcProgramRom);
  rig.Device.VanishAfterPieces = 3;
  TProjFm& fm = rig.StartOnPty();
  ASSERT_TRUE(rig.Until([&] { return rig.Connected(); }));
  ReadyToProgram(rig);
  fm.Image.FDataChanged = true;  // edits not saved yet: they must stay marked
  const TImageState image = Image(fm);
  const auto files = Files(rig.H.Dir.Path);

  fm.ProgButtClick();
  ASSERT_TRUE(rig.Until([&] { return rig.Device.Vanished.load(); }));
  rig.Settle();
  ExpectLostBoardReported(rig, files);
  EXPECT_TRUE(Image(fm) == image);
  EXPECT_FALSE(fm.Engine.ProgramComplete());
  rig.ExpectDeviceNamed();

  // Switched off and on before the device is back: the port stays off, and
  // the message says which device is missing.
  fm.SerialOff1Click();
  fm.SerialOff1Click();
  EXPECT_FALSE(fm.Serial1.Active());
  ASSERT_EQ(rig.H.View.Messages.size(), 3u);
  EXPECT_EQ(rig.H.View.Messages[2].Text, "There appears to be a problem accessing the COM Port");
  EXPECT_EQ(rig.H.View.Messages[2].Detail.rfind(rig.Device.Node, 0), 0u) << rig.H.View.Messages[2].Detail;

  ASSERT_TRUE(rig.PlugAndSwitchOn());
  fm.ProgButtClick();
  ASSERT_TRUE(rig.Until([&] { return rig.H.View.Messages.size() == 4; }));
  EXPECT_EQ(rig.H.View.Messages[3].Text, "Programming complete.");
  EXPECT_TRUE(fm.Engine.ProgramComplete());
  EXPECT_TRUE(rig.Until([&] { return Idle(fm); }));
  EXPECT_TRUE(Image(fm) == image);
  EXPECT_EQ(fm.Serial1.DeviceFault(), "");
}

// A build tool waiting on a command-line run gets a failure, not a hang.
TEST(DeviceVanishes, MidProgramEndsACommandLineRunWithFailure) {
  PtyRig rig;
  rig.UseShippedChipFile();
  const std::string hex = rig.H.Dir.Write("FW.HEX", kTwoBlockHex);
  // A blank chip: no question before programming.
  rig.Device.Board.Chip.Rom.assign(k16F84A.RomSize, 0x3FFF);
  rig.Device.Board.Chip.Eeprom.assign(k16F84A.EepromSize, 0xFF);
  rig.Device.Board.Chip.Config[0] = 0x3FFF;
  rig.Device.VanishDuring = std::string(1, pcProgramRom);
  rig.Device.VanishAfterPieces = 1;
  const auto files = Files(rig.H.Dir.Path);
  TProjFm& fm = rig.StartOnPty({hex, "16F84A", "/F", "/Q", "1"});
  ASSERT_TRUE(rig.Until([&] { return rig.Device.Vanished.load(); }));
  rig.Settle();
  EXPECT_FALSE(fm.FClosed);
  rig.Ticks(18 + 14);
  EXPECT_TRUE(fm.FClosed);
  EXPECT_TRUE(rig.H.View.Closed);
  EXPECT_EQ(fm.ExitStatus(), 1);
  ASSERT_EQ(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(rig.H.View.Messages[0].Text, kNotResponding);
  EXPECT_EQ(rig.H.View.Messages[1].Text.rfind(kResetFailedOnCom1, 0), 0u);
  rig.ExpectDeviceNamed();
  // Only the settings are saved, as at the end of every run.
  auto after = Files(rig.H.Dir.Path);
  after.erase("pro.dat");
  after.erase("options.txt");
  EXPECT_EQ(after, files);
}

// The board stops answering at each stage of programming: the image stays
// as it was, automatic programming ends, and after a reset the chip programs.
TEST(BoardFallsSilent, MidProgrammingLeavesTheImageAsItWas) {
  struct Case {
    TStep Step;
    bool Automatic;
  };
  // ROM blocks, EEPROM pairs, the EEPROM read-back, the configuration read-back.
  for (const Case c : {Case{TStep::ProgramRomData, false}, Case{TStep::ProgramEepromData, false}, Case{TStep::EepromCheck, false}, Case{TStep::ConfigRead, false}, Case{TStep::ProgramRomData, true}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.Step) << (c.Automatic ? " automatic" : ""));
    const TStep step = c.Step;
    SimBoardRig rig;
    TProjFm& fm = rig.Start();
    rig.Board(FillChip);
    ReadyToProgram(rig);
    const TImageState image = Image(fm);
    const auto files = Files(rig.H.Dir.Path);
    bool fell = false;
    rig.AfterEachNotification([&] {
      if (fm.Engine.Step() != step || fell) return;
      fell = true;
      rig.Board([](TSimBoard& b) {
        b.Faults.Silent = true;
        b.TakeOutput();
      });
    });
    if (c.Automatic)
      fm.AutoProgramClick();
    else
      fm.ProgButtClick();
    ASSERT_TRUE(rig.H.Platform.WaitFor([&] { return fell; }, 5000));
    rig.Settle();
    ExpectLostBoardReported(rig, files);
    EXPECT_TRUE(Image(fm) == image);
    EXPECT_FALSE(fm.Engine.ProgramComplete());
    EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);

    rig.Board([](TSimBoard& b) { b.Faults.Silent = false; });
    fm.Reset1Click();
    ASSERT_TRUE(rig.H.Platform.WaitFor([&] { return fm.Ctl.StatusLabel.Caption == "Qelta-A board connected"; }, 5000));
    fm.ProgButtClick();
    ASSERT_TRUE(rig.H.Platform.WaitFor([&] { return rig.H.View.Messages.size() == 3; }, 5000));
    EXPECT_EQ(rig.H.View.Messages[2].Text, "Programming complete.");
    EXPECT_TRUE(Image(fm) == image);
    const TSimChip chip = rig.Sim->Look([](const TSimBoard& b) { return b.Chip; });
    for (int a = 0; a < k16F84A.RomSize; ++a) ASSERT_EQ(chip.Rom[a], image.Rom[a]) << a;
  }
}

TEST(BoardFallsSilent, MidBlockEndsIdleWithTheWholeBlocksRead) {
  SimBoardRig rig;
  TProjFm& fm = rig.Start();
  rig.Select(k16F84A);
  rig.Board([](TSimBoard& b) {
    FillChip(b);
    b.ReadPieceSize = 24;  // a block and a half
  });
  const auto files = Files(rig.H.Dir.Path);
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::ReadRomData || fm.Engine.RxBuffer().empty()) return;
    rig.Board([](TSimBoard& b) {
      b.Faults.Silent = true;
      b.TakeOutput();
    });
  });
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_FALSE(fm.Image.FRomData.empty());
  ExpectLostBoardReported(rig, files);
  ExpectRomPrefix(fm, 0x400);
  EXPECT_EQ(rig.H.View.Messages[0].Detail, "");  // the device itself works

  rig.Fm->Serial1.OnRxData = [&] { fm.Serial1RxData(); };
  rig.Board([](TSimBoard& b) { b.Faults.Silent = false; });
  fm.Reset1Click();
  rig.Settle();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  EXPECT_EQ(rig.H.View.Messages.size(), 2u);
}

TEST(BoardSendsGarbage, AtIdleItIsDropped) {
  SimBoardRig rig;
  TProjFm& fm = rig.Start();
  rig.Sim->Arrive(std::string("\x00\xFFxyzB\x7F") + std::string(300, '\x55'));
  rig.Settle();
  rig.Ticks(20);
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_TRUE(Idle(fm));
  EXPECT_TRUE(fm.Engine.RxBuffer().empty());
}

TEST(BoardSendsGarbage, InPlaceOfAnyReplyTheReadEndsIdle) {
  std::mt19937 random(17);
  const std::vector<std::string> commands{std::string(pcInitialise),     std::string(1, pcBoardType),
                                          std::string(1, pcVoltagesOn),  std::string(1, pcReadConfig),
                                          std::string(1, pcVoltagesOff), std::string(1, pcCycleVoltages),
                                          std::string(1, pcQuit)};
  for (const std::string& command : commands) {
    for (int run = 0; run < 3; ++run) {
      std::string garbage(1 + random() % 40, '\0');
      for (char& c : garbage) c = static_cast<char>(random());
      SimBoardRig rig;
      TProjFm& fm = rig.Start();
      rig.Select(k16F84A);
      rig.Board([&](TSimBoard& b) {
        FillChip(b);
        b.Faults.Replies[command] = garbage;
      });
      fm.ReadButtClick();
      rig.Settle();
      rig.Ticks(40);
      EXPECT_TRUE(Idle(fm)) << int(command[0]) << " run " << run << " step " << static_cast<int>(fm.Engine.Step());
      EXPECT_FALSE(rig.H.View.Messages.empty()) << int(command[0]) << " run " << run;
      EXPECT_FALSE(rig.H.View.Closed);
    }
  }
}

// Every reply comes 1.3 s after the last: still inside the watchdog's limit.
// 1.5 s is beyond it: the probe goes out and the board is reset.
TEST(BoardAnswersSlowly, NearTheWatchdogsLimit) {
  struct Case {
    int Ticks;
    bool Completes;
  };
  for (const Case c : {Case{13, true}, Case{15, false}}) {
    SimBoardRig rig;
    TProjFm& fm = rig.Start();
    rig.Select(k16F84A);
    rig.Board([](TSimBoard& b) {
      FillChip(b);
      b.ReadPieceSize = 256;
    });
    rig.Sim->SetPaced(true);
    fm.ReadButtClick();
    for (int i = 0; i < 40 && fm.Engine.Step() != TStep::Idle; ++i) {
      rig.Ticks(c.Ticks);
      rig.Sim->Release();
      rig.Settle();
    }
    if (c.Completes) {
      EXPECT_TRUE(rig.H.View.Messages.empty());
      EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
    } else {
      EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{kNotResponding});
      rig.Sim->Release();  // the greeting after the reset
      rig.Settle();
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
      EXPECT_TRUE(fm.Image.FRomData.empty());
    }
    EXPECT_TRUE(Idle(fm)) << c.Ticks;
  }
}
