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
  return fm.FStep == 0 && !fm.Timer1.Enabled() && fm.Ctl.ButtonPanelEnabled && fm.Ctl.ChipSelect.Enabled;
}

// The image holds a prefix of the chip's ROM, in whole blocks of 8 words.
void ExpectRomPrefix(const TProjFm& fm, size_t below) {
  EXPECT_LT(fm.FRomData.size(), below);
  EXPECT_EQ(fm.FRomData.size() % 8, 0u);
  for (size_t a = 0; a < fm.FRomData.size(); ++a) ASSERT_EQ(fm.FRomData[a], std::to_string((a * 37 + 5) & 0x3FFF)) << a;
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
  ExpectRomPrefix(*rig.Fm, 0x400);
  EXPECT_EQ(Files(rig.H.Dir.Path), files);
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
  // Pieces of a ROM read sent before the device vanishes; -1: never.
  int VanishAfterReadPieces = -1;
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
        const bool reading = !Board.Commands.empty() && Board.Commands.back() == std::string(1, pcReadRom);
        if (reading && VanishAfterReadPieces >= 0 && pieces++ >= VanishAfterReadPieces) {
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

}  // namespace

TEST(DeviceVanishes, MidReadOnAPseudoTerminal) {
  SimBoardRig rig;
  PtyBoard board(rig.H.Dir.Path + "ttyQZ0");
  board.VanishAfterReadPieces = 5;
  board.Plug();
  rig.H.UsePort(1, board.Node);
  TProjFm& fm = rig.Start();
  auto until = [&](const std::function<bool()>& done) { return rig.H.Platform.WaitFor(done, 5000); };
  board.Greet();
  ASSERT_TRUE(until([&] { return fm.Ctl.StatusLabel.Caption == "Qelta-A board connected"; }));
  rig.Select(k16F84A);
  const auto files = Files(rig.H.Dir.Path);

  fm.ReadButtClick();
  ASSERT_TRUE(until([&] { return board.Vanished.load(); }));
  rig.Settle();
  ExpectLostBoardReported(rig, files);
  for (const FakeView::Message& m : rig.H.View.Messages)
    EXPECT_EQ(m.Detail, board.Node + ": Input/output error (the device was disconnected)");

  // Plugged in again: switching the port off and on reaches the new device.
  board.VanishAfterReadPieces = -1;
  board.Plug();
  fm.SerialOff1Click();
  fm.SerialOff1Click();
  board.Greet();
  ASSERT_TRUE(until([&] { return fm.Ctl.StatusLabel.Caption == "Qelta-A board connected"; }));
  fm.ReadButtClick();
  ASSERT_TRUE(until([&] { return fm.Ctl.StatusLabel.Caption == "Ready"; }));
  EXPECT_EQ(fm.FRomData.size(), 0x400u);
  EXPECT_EQ(rig.H.View.Messages.size(), 2u);
  EXPECT_EQ(fm.Serial1.DeviceFault(), "");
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
    if (fm.FStep != 51 || fm.FRxBuffer.empty()) return;
    rig.Board([](TSimBoard& b) {
      b.Faults.Silent = true;
      b.TakeOutput();
    });
  });
  fm.ReadButtClick();
  rig.Settle();
  ASSERT_FALSE(fm.FRomData.empty());
  ExpectLostBoardReported(rig, files);
  EXPECT_EQ(rig.H.View.Messages[0].Detail, "");  // the device itself works

  rig.Fm->Serial1.OnRxData = [&] { fm.Serial1RxData(); };
  rig.Board([](TSimBoard& b) { b.Faults.Silent = false; });
  fm.Reset1Click();
  rig.Settle();
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
  fm.ReadButtClick();
  rig.Settle();
  EXPECT_EQ(fm.FRomData.size(), 0x400u);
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
  EXPECT_TRUE(fm.FRxBuffer.empty());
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
      EXPECT_TRUE(Idle(fm)) << int(command[0]) << " run " << run << " step " << fm.FStep;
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
    for (int i = 0; i < 40 && fm.FStep != 0; ++i) {
      rig.Ticks(c.Ticks);
      rig.Sim->Release();
      rig.Settle();
    }
    if (c.Completes) {
      EXPECT_TRUE(rig.H.View.Messages.empty());
      EXPECT_EQ(fm.FRomData.size(), 0x400u);
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
    } else {
      EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{kNotResponding});
      rig.Sim->Release();  // the greeting after the reset
      rig.Settle();
      EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");
      EXPECT_TRUE(fm.FRomData.empty());
    }
    EXPECT_TRUE(Idle(fm)) << c.Ticks;
  }
}
