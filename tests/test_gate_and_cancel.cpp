// The gate every command passes before it talks to the board, and Cancel at
// the points where an operation notices it.
#include <gtest/gtest.h>

#include <functional>

#include "SimBoardRig.h"
#include "protocol/WireProtocol.h"

namespace {

const char* const kNoProcessor = "Please select a processor";
const char* const kNoPort = "COM port innactive, cannot execute selected function.";

const TestChip k18F452{"18F452", 0x4000, 0x100, 1, 0xFFFF, 0x0420, 7};
const TestChip k16F84A{"16F84A", 0x400, 0x40, 6, 0x3FFF, 0x0560};

struct GateRow {
  const char* Command;
  std::function<void(TProjFm&)> Click;
  // What each situation shows; nullptr where the gate lets the command through.
  const char* NoChipNoPort;
  const char* ChipNoPort;
  const char* PortNoChip;
};

const std::vector<GateRow>& GateTable() {
  static const std::vector<GateRow> rows{
      {"Read", [](TProjFm& f) { f.ReadButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Program", [](TProjFm& f) { f.ProgButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Fly window Program", [](TProjFm& f) { f.FlyProgButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Verify", [](TProjFm& f) { f.VerfButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Fly window Verify", [](TProjFm& f) { f.FlyVerfButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Blank", [](TProjFm& f) { f.BlankButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Calibration", [](TProjFm& f) { f.OscalButtClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Read Chip Info", [](TProjFm& f) { f.ReadChipID1Click(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Debug vector write", [](TProjFm& f) { f.WriteDebugClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      {"Debug vector read", [](TProjFm& f) { f.ReadDebugClick(); }, kNoProcessor, kNoPort, kNoProcessor},
      // No chip needed; an empty image stops it after the gate.
      {"Auto Program on", [](TProjFm& f) { f.AutoProgramClick(); }, kNoPort, kNoPort, "Nothing to program"},
      {"Programmer model", [](TProjFm& f) { f.ProgrammerModelClick(3); }, kNoPort, kNoPort, nullptr},
      {"Reset Programmer", [](TProjFm& f) { f.Reset1Click(); }, kNoPort, kNoPort, nullptr},
      {"Reset Polarity", [](TProjFm& f) { f.Negative1Click(); }, kNoPort, kNoPort, nullptr},
  };
  return rows;
}

// Clicks the command and checks it showed exactly the one message and
// started nothing: no step, no watchdog, no reset pulse, no dialog.
void ExpectStopped(const GateRow& row, const char* message, TProjFm& fm, AppHarness& h) {
  SCOPED_TRACE(row.Command);
  h.View.Messages.clear();
  const size_t delays = h.Platform.Delays.size();
  row.Click(fm);
  EXPECT_EQ(h.View.Texts(), std::vector<std::string>{message});
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_EQ(h.Platform.Delays.size(), delays);
  EXPECT_TRUE(h.View.ShownDialogs.empty());
  EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
}

std::string Cmd(char c) { return std::string(1, c); }

// A read of a 16F84A with its ROM and EEPROM arriving in pieces of 16 bytes.
struct CancelRig : SimBoardRig {
  CancelRig() {
    Start();
    Select(k16F84A);
    Board([](TSimBoard& b) {
      b.Chip.ChipId = 0x0560;
      b.ReadPieceSize = 16;
    });
  }
  // Presses Cancel once, after the first notification handled at this step
  // that stored something (stored: the size of the list the step fills).
  void CancelAt(
      TStep step, std::function<size_t()> stored = [] { return 1; }) {
    AfterEachNotification([this, step, stored] {
      if (Fm->Engine.Step() != step || stored() == 0 || pressed) return;
      Fm->CanButtClick();
      pressed = true;
      commandsAtPress = Commands().size();
    });
  }
  void Read() {
    Fm->ReadButtClick();
    Settle();
  }
  // An image worth programming, with no question to ask first.
  void FillImage() {
    Fm->Image.FRomData.assign(0x400, 16383);
    Fm->Image.FRomData[0] = 10240;
    Fm->Image.FEepromData.assign(0x40, 7);
    Fm->Config.FFuse[1] = 0x3FF1;
    Fm->Ctl.AutoUpdateFiles1.Checked = false;
  }
  // The board was reset once more than at start-up and greeted: idle again.
  void ExpectResetToIdle() {
    EXPECT_TRUE(pressed);
    EXPECT_EQ(H.Platform.Delays, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(Fm->Engine.Step(), TStep::Idle);
    EXPECT_FALSE(Fm->Engine.Cancelled());
    EXPECT_EQ(Fm->Ctl.StatusLabel.Caption, "Qelta-A board connected");
    EXPECT_TRUE(Fm->Ctl.ButtonPanelEnabled);
    EXPECT_TRUE(H.View.Messages.empty());
  }
  bool pressed = false;
  size_t commandsAtPress = 0;
};

// A command-line run (FILE CHIP /F /Q PORT) programming a 16F84A, with
// Cancel pressed once the ROM is under way.
struct CommandLineCancelRig : SimBoardRig {
  CommandLineCancelRig() {
    UseShippedChipFile();
    Board([](TSimBoard& b) { b.Chip.ChipId = 0x0560; });
  }
  // atPress runs just before the press.
  void Run(const std::function<void()>& atPress = [] {}) {
    const std::string hex = H.Dir.Write("FW.HEX", ":0800000005280000FF3F0A344F\r\n:02400E00F23F7F\r\n:00000001FF\r\n");
    Fm = &H.Create({hex, "16F84A", "/F", "/Q", "1"});
    Fm->FSimulatedBoard = Sim;
    AfterEachNotification([this, atPress] {
      if (Fm->Engine.Step() != TStep::ProgramRomData || pressed) return;
      atPress();
      Fm->CanButtClick();
      pressed = true;
    });
    H.Platform.Advance(100);
    Settle();
  }
  size_t Initialisations() {
    size_t n = 0;
    for (const std::string& c : Commands()) n += c.rfind(std::string(pcInitialise), 0) == 0;
    return n;
  }
  bool pressed = false;
};

}  // namespace

TEST(Cancel, InCommandLineModeResetsTheBoardAndEndsTheProgramWithFailure) {
  CommandLineCancelRig rig;
  rig.Run();
  ASSERT_TRUE(rig.pressed);
  TProjFm& fm = *rig.Fm;
  EXPECT_TRUE(fm.FClosed);
  EXPECT_TRUE(rig.H.View.Closed);
  EXPECT_EQ(fm.ExitStatus(), 1);
  EXPECT_TRUE(rig.H.View.Messages.empty());
  // Start-up reset, the wait before programming, the reset of the cancel.
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000, 1000}));
  EXPECT_FALSE(rig.Sim->Look([](const TSimBoard& b) { return b.InProgrammingMode(); }));
  EXPECT_EQ(rig.Initialisations(), 1u);
}

// The close may be refused (a changed image, and Cancel at the save
// question): the program stays as a window, and the board's greeting after
// the reset does not start programming again by itself.
TEST(Cancel, InCommandLineModeEndsAtIdleWhenTheCloseIsRefused) {
  CommandLineCancelRig rig;
  rig.H.View.Answers = {mrCancel};
  rig.Run([&] { rig.Fm->Image.FDataChanged = true; });
  ASSERT_TRUE(rig.pressed);
  TProjFm& fm = *rig.Fm;
  EXPECT_EQ(rig.H.View.Texts(), TStringList{"Data file has changed. Do you wish to save it?"});
  EXPECT_FALSE(fm.FClosed);
  EXPECT_FALSE(fm.FQuitWhenDone);
  rig.Ticks(30);
  EXPECT_EQ(fm.Engine.Step(), TStep::Idle);
  // Cancelled among the ROM writes.
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, kPartlyWrittenStatus);
  EXPECT_TRUE(fm.Ctl.ButtonPanelEnabled);
  EXPECT_EQ(rig.Initialisations(), 1u);
  EXPECT_EQ(rig.H.Platform.Delays, (std::vector<int>{1000, 1000, 1000}));
  EXPECT_EQ(rig.H.View.Messages.size(), 1u);
}

// A stop at one of Program's own questions ends the run the same way, even
// when the close is refused: a later greeting programs nothing by itself.
TEST(Cancel, InCommandLineModeAStopBeforeProgrammingEndsTheRunWhenTheCloseIsRefused) {
  CommandLineCancelRig rig;
  const std::string hex = rig.H.Dir.Write("FW.HEX", ":0800000005280000FF3F0A344F\r\n:00000001FF\r\n");
  rig.Fm = &rig.H.Create({hex, "16F84A", "/F", "/Q", "1"});
  rig.Fm->FSimulatedBoard = rig.Sim;
  // Cancel at the erased-fuses question, with an edit made meanwhile, then
  // Cancel at the save question that the close asks.
  rig.H.View.OnMessage = [&](const FakeView::Message&) { rig.Fm->Image.FDataChanged = true; };
  rig.H.View.Answers = {mrCancel, mrCancel};
  rig.H.Platform.Advance(100);
  rig.Settle();
  TProjFm& fm = *rig.Fm;
  ASSERT_EQ(rig.H.View.Texts(),
            (TStringList{"The FUSES are set to the default erased values.\r\rDo you wish to edit the fuses before "
                         "programming?",
                         "Data file has changed. Do you wish to save it?"}));
  EXPECT_FALSE(fm.FClosed);
  EXPECT_FALSE(fm.FQuitWhenDone);
  fm.Engine.ResetProgrammer();  // the board greets again
  rig.Ticks(30);
  EXPECT_EQ(rig.Initialisations(), 0u);
  EXPECT_EQ(rig.H.View.Messages.size(), 2u);
}

TEST(Gate, EveryCommandWithoutChipOrPortShowsTheTablesMessageAndSendsNothing) {
  {
    AppHarness h;  // neither chip nor port
    TProjFm& fm = h.Start();
    for (const GateRow& row : GateTable()) ExpectStopped(row, row.NoChipNoPort, fm, h);
  }
  {
    AppHarness h;  // a chip, no port
    TProjFm& fm = h.Start();
    SelectTestChip(fm, k18F452);
    fm.Image.FRomData = {1};  // something to program
    for (const GateRow& row : GateTable()) ExpectStopped(row, row.ChipNoPort, fm, h);
    EXPECT_EQ(fm.Engine.BoardType(), 1);
  }
  {
    SimBoardRig rig;  // a port, no chip
    TProjFm& fm = rig.Start();
    ASSERT_EQ(fm.Ctl.ChipSelect.ItemIndex, -1);
    const std::vector<std::string> before = rig.Commands();
    for (const GateRow& row : GateTable())
      if (row.PortNoChip) ExpectStopped(row, row.PortNoChip, fm, rig.H);
    rig.Settle();
    EXPECT_EQ(rig.Commands(), before);
  }
}

TEST(Gate, PolarityChangesAtOnceThoughTheResetIsRefused) {
  AppHarness h;
  TProjFm& fm = h.Start();
  ASSERT_TRUE(fm.Ctl.Positive1.Checked);
  fm.Negative1Click();
  EXPECT_TRUE(fm.Ctl.Negative1.Checked);
  EXPECT_FALSE(fm.Ctl.Positive1.Checked);
  EXPECT_FALSE(fm.Engine.ResetPolarity());
}

TEST(Cancel, AtEachCancellationPointResetsAndKeepsWhatWasRead) {
  struct Point {
    TStep Step;
    size_t Rom, Eeprom;  // what the image keeps
  };
  // The press follows the first block stored; the next block meets the point.
  for (const Point& p : {Point{TStep::ReadRomData, 8, 0}, Point{TStep::ReadEepromData, 0x400, 16}}) {
    SCOPED_TRACE(static_cast<int>(p.Step));
    CancelRig rig;
    const TProjFm& fm = *rig.Fm;
    rig.CancelAt(p.Step, [&] { return p.Step == TStep::ReadRomData ? fm.Image.FRomData.size() : fm.Image.FEepromData.size(); });
    rig.Read();
    rig.ExpectResetToIdle();
    EXPECT_EQ(rig.Fm->Image.FRomData.size(), p.Rom);
    EXPECT_EQ(rig.Fm->Image.FEepromData.size(), p.Eeprom);
    EXPECT_EQ(rig.Commands().size(), rig.commandsAtPress);  // the board heard nothing more
  }
}

TEST(Cancel, DuringTheHandshakeWaitsForTheFirstBlock) {
  CancelRig rig;
  rig.CancelAt(TStep::HandshakeVoltagesOn);
  rig.Read();
  rig.ExpectResetToIdle();
  EXPECT_TRUE(rig.Sent(Cmd(pcReadRom)));
  EXPECT_TRUE(rig.Fm->Image.FRomData.empty());
}

TEST(Cancel, PressedWhileIdleDoesNotStopTheNextOperation) {
  CancelRig rig;
  rig.Fm->CanButtClick();
  rig.Read();
  EXPECT_EQ(rig.Fm->Image.FRomData.size(), 0x400u);
  EXPECT_EQ(rig.Fm->Image.FEepromData.size(), 0x40u);
  EXPECT_EQ(rig.Fm->Ctl.StatusLabel.Caption, "Ready");
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});
}

TEST(Cancel, DuringIdAndConfigurationProgrammingIsTooLateForThatOperation) {
  CancelRig rig;
  TProjFm& fm = *rig.Fm;
  rig.FillImage();
  rig.CancelAt(TStep::ConfigPowerOff);
  fm.ProgButtClick();
  rig.Settle();
  EXPECT_TRUE(rig.pressed);
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Programming complete."});
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});
  // The return to idle forgot the press.
  EXPECT_FALSE(fm.Engine.Cancelled());
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
}

TEST(FlyWindow, ProgramAndVerifyAreIgnoredWhileAnOperationRuns) {
  CancelRig rig;
  TProjFm& fm = *rig.Fm;
  rig.FillImage();
  bool clicked = false;
  rig.AfterEachNotification([&] {
    if (fm.Engine.Step() != TStep::ReadRomData || clicked) return;
    clicked = true;
    fm.FlyProgButtClick();
    fm.FlyVerfButtClick();
  });
  fm.ReadButtClick();  // the image is replaced by what is read
  rig.Settle();
  ASSERT_TRUE(clicked);
  // The read went on to its end as if nothing had been clicked.
  EXPECT_EQ(fm.Image.FRomData.size(), 0x400u);
  EXPECT_EQ(fm.Image.FEepromData.size(), 0x40u);
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Ready");
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(rig.H.Platform.Delays, std::vector<int>{1000});

  // Nor while the board restarts after a reset.
  rig.FillImage();
  fm.Reset1Click();
  fm.FlyProgButtClick();
  rig.Settle();
  EXPECT_TRUE(rig.H.View.Messages.empty());
  EXPECT_EQ(fm.Ctl.StatusLabel.Caption, "Qelta-A board connected");

  // Idle again, the fly window's Program programs.
  fm.FlyProgButtClick();
  rig.Settle();
  EXPECT_EQ(rig.H.View.Texts(), std::vector<std::string>{"Programming complete."});
}
