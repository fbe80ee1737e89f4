// The controller on port 1 with the simulated board behind it and the manual
// clock: the rig of the end-to-end protocol tests.
#pragma once

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AppHarness.h"
#include "sim/SimulatedBoard.h"

// A chip record, set straight into the controller's fields.
struct TestChip {
  std::string Name;
  int RomSize = 0;
  int EepromSize = 0;
  int CoreType = 6;
  int RomBlank = 0x3FFF;
  int ChipId = 0xFFFF;
  int FuseCount = 1;
  int ProgramFlags = 0;
  bool IdAfterRom = false;
  std::array<int, 8> FuseBlank{0xFFFF, 0x3FFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// A chip record that no chip list holds, set straight into the fields.
inline void SelectTestChip(TProjFm& fm, const TestChip& chip) {
  fm.Ctl.ChipSelect.Items = {chip.Name};
  fm.Ctl.ChipSelect.ItemIndex = 0;
  fm.Chip.FRomSize = chip.RomSize;
  fm.Chip.FEepromSize = chip.EepromSize;
  fm.Chip.FCoreType = chip.CoreType;
  fm.Chip.FRomBlank = chip.RomBlank;
  fm.Chip.FChipId = chip.ChipId;
  fm.Chip.FFuseCount = chip.FuseCount;
  fm.Chip.FProgramFlags = chip.ProgramFlags;
  fm.Chip.FIdAfterRom = chip.IdAfterRom;
  fm.Chip.FFuseBlank = chip.FuseBlank;
}

struct SimBoardRig {
  AppHarness H;
  std::shared_ptr<TSimulatedBoard> Sim;
  TProjFm* Fm = nullptr;

  // A board of this type answers on port 1.
  explicit SimBoardRig(int boardType = 1) : Sim(std::make_shared<TSimulatedBoard>(boardType)) {
    H.Platform.Env["QUENZIL_COM1"] = "sim:" + std::to_string(boardType);
  }

  // Runs the start-up (which resets the board) and lets the board answer.
  TProjFm& Start(const TStringList& args = {}) {
    Fm = &H.Create(args);
    Fm->FSimulatedBoard = Sim;
    H.Platform.Advance(100);
    Settle();
    return *Fm;
  }

  // Hands over received bytes until the line is quiet: nothing waits on the
  // line, in the board or in the main thread's queue.
  bool Settle(int timeoutMs = 2000) {
    return H.Platform.WaitFor(
        [this] { return !H.Platform.Queue.HasPending() && Fm->Serial1.RxWaiting() == 0 && Sim->Quiet(); }, timeoutMs);
  }

  // Watchdog ticks of 100 ms, each followed by whatever the board answers.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      H.Platform.Advance(100);
      Settle();
    }
  }

  // Runs after the controller has handled each receive notification.
  void AfterEachNotification(const std::function<void()>& look) {
    Fm->Serial1.OnRxData = [this, look] {
      Fm->Serial1RxData();
      look();
    };
  }

  void Board(const std::function<void(TSimBoard&)>& change) { Sim->With(change); }
  std::vector<std::string> Commands() {
    return Sim->Look([](const TSimBoard& b) { return b.Commands; });
  }
  bool Sent(const std::string& command) {
    for (const std::string& c : Commands())
      if (c == command) return true;
    return false;
  }

  // The program directory gets the shipped chip list (before Start).
  void UseShippedChipFile() {
    std::ifstream in(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", std::ios::binary);
    H.Dir.Write("chipinfo.cid", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // Selects a chip of the chip list as the user does; false when it is not offered.
  bool SelectChip(const std::string& name) {
    const int index = Fm->FindChipCBText(name);
    if (index < 0) return false;
    Fm->Ctl.ChipSelect.ItemIndex = index;
    Fm->ChipSelectChange();
    return true;
  }

  // A chip record that no chip list holds, set straight into the fields.
  void Select(const TestChip& chip) { SelectTestChip(*Fm, chip); }
};
