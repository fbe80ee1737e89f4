// Automatic programming against the simulated board: a 16F84A image, and
// chips that go in and out of the socket.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SimBoardRig.h"

inline const TestChip k16F84A{"16F84A", 0x400, 0x40, 6, 0x3FFF, 0x0560};

// Code in every ROM word of the selected chip, EEPROM bytes, and
// configuration words that are not the erased ones (no question about them).
inline void FillImageWithCode(TProjFm& fm) {
  fm.Image.FRomData.clear();
  for (int a = 0; a < fm.Chip.FRomSize; ++a) fm.Image.FRomData.push_back((a * 37 + 5) & fm.Chip.FRomBlank);
  fm.Image.FEepromData.assign(static_cast<size_t>(fm.Chip.FEepromSize), 90);
  for (int n = 1; n <= 7; ++n) fm.Config.FFuse[n] = fm.Chip.FFuseBlank[n] & ~(n == 1 ? 0x0009 : 0x0100);
  fm.Ctl.AutoUpdateFiles1.Checked = false;
}

// Automatic programming switched on over an empty socket; true once it waits
// for a chip.
inline bool SwitchOnOverAnEmptySocket(SimBoardRig& rig) {
  rig.Board([](TSimBoard& b) { b.RemoveChip(); });
  rig.Fm->AutoProgramClick();
  rig.Settle();
  return rig.Fm->Engine.Step() == TStep::WaitInsertion;
}

// A new chip from the tray goes into the socket.
inline void InsertNewChip(SimBoardRig& rig) {
  rig.Board([](TSimBoard& b) {
    b.Tray.push_back(TSimChip{});
    b.InsertChip();
  });
  rig.Settle();
}

struct AutoRig : SimBoardRig {
  AutoRig() {
    Start();
    Select(k16F84A);
    Board([](TSimBoard& b) {
      b.Chip.ChipId = 0x0560;
      b.RemoveChip();  // the socket starts empty
      b.Removed.clear();
    });
    Fm->Image.FRomData.assign(0x400, 16383);
    for (int a = 0; a < 0x40; ++a) Fm->Image.FRomData[a] = 0x2800 + a;
    Fm->Config.FFuse[1] = 0x3FF1;  // not the erased value: no question about the fuses
    Fm->Ctl.AutoUpdateFiles1.Checked = false;
  }
  // A new chip on the tray, the next to go into the socket.
  void NewChipOnTray(const std::function<void(TSimBoard&)>& fault = nullptr) {
    Board([&](TSimBoard& b) {
      TSimChip chip;
      chip.ChipId = 0x0561;
      b.Tray.push_back(chip);
      b.Faults = {};
      if (fault) fault(b);
    });
  }
  std::vector<TSimChip> Removed() {
    return Sim->Look([](const TSimBoard& b) { return b.Removed; });
  }
  // The ROM the image asks for.
  std::vector<uint16_t> ImageRom() { return Fm->Image.FRomData; }
  void SwitchOn() {
    Fm->AutoProgramClick();
    Settle();
  }
  void Insert() {
    Board([](TSimBoard& b) { b.InsertChip(); });
    Settle();
  }
  void Remove() {
    Board([](TSimBoard& b) { b.RemoveChip(); });
    Settle();
  }
  // The mode has ended: everything as before it was switched on.
  void ExpectEnded() {
    const TProjFm& fm = *Fm;
    EXPECT_FALSE(fm.Ctl.AutoProgram.Checked);
    EXPECT_EQ(fm.Ctl.AutoLabel.Caption, "");
    EXPECT_TRUE(fm.Ctl.ICSPMode1.Enabled);
    EXPECT_TRUE(fm.FlyForm.ProgButt.Visible);
    EXPECT_TRUE(fm.FlyForm.VerfButt.Visible);
    EXPECT_FALSE(fm.FlyForm.StatusLabel.Visible);
    EXPECT_EQ(fm.FlyForm.StatusLabel.Caption, "");
  }
};
