// The protocol engine against a board whose replies the input corrupts,
// during every operation, on the manual clock. Whatever arrives, the engine
// ends at idle within a bounded number of watchdog ticks, having read and
// written only inside its buffers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "FakeView.h"
#include "FuzzInput.h"
#include "ManualPlatform.h"
#include "ScriptedBoard.h"
#include "TempDir.h"
#include "app/TProjFm.h"
#include "app/TextFile.h"

namespace {

// Small chips of every family, cut from the shipped list so that a whole
// read takes a few dozen steps.
const char* const kChips[] = {"12F508", "12F675", "16F84A", "16F877A", "18F452"};

std::string ShippedRecord(const TStringList& lines, const std::string& name) {
  std::string record;
  bool in = false;
  for (const std::string& line : lines) {
    if (line.rfind("CHIPname=", 0) == 0) in = line == "CHIPname=" + name;
    if (!in) continue;
    if (line.rfind("ROMsize=", 0) == 0)
      record += "ROMsize=000100\r\n";
    else if (line.rfind("EEPROMsize=", 0) == 0 && line != "EEPROMsize=000000")
      record += "EEPROMsize=000010\r\n";
    else
      record += line + "\r\n";
  }
  return record;
}

const std::string& FuzzChipList() {
  static const std::string list = [] {
    TStringList lines;
    LoadLinesFromFile(std::string(QUENZIL_SOURCE_DIR) + "/data/chipinfo.cid", lines);
    std::string text;
    for (const char* name : kChips) text += ShippedRecord(lines, name);
    return text;
  }();
  return list;
}

// A few words of code and data, so program and verify have an image.
const char* const kHex =
    ":100000000030850006308600FF30831686000F30F2\r\n"
    ":00000001FF\r\n";

struct TWorkingFolder {
  std::filesystem::path Path = std::filesystem::current_path();
  ~TWorkingFolder() { std::filesystem::current_path(Path); }
};

bool Idle(TProjFm& fm) { return fm.FStep == 0 && !fm.Timer1.Enabled(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Loading makes the program's folder current; the fuzzer's paths are not.
  const TWorkingFolder keep;
  const uint8_t operation = data[0];
  const uint8_t chip = data[1];
  auto board = std::make_shared<TScriptedBoard>(data + 2, size - 2);

  TempDir dir;
  dir.Write("chipinfo.cid", FuzzChipList());
  const std::string hexFile = dir.Write("code.hex", kHex);
  FakeView view;
  ManualPlatform platform;
  platform.Env["QUENZIL_COM1"] = "sim";
  auto fm = std::make_unique<TProjFm>(view, platform, dir.Path, TStringList{});
  fm->Serial1.SimulatedBoard = [board](int) { return std::make_unique<TScriptedLine>(board); };
  // Hands over what the board sent until the line is quiet; spins rather
  // than sleeps, since every reply crosses from the port's thread.
  const auto settle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
      platform.ProcessMessages();
      if (!platform.Queue.HasPending() && fm->Serial1.RxWaiting() == 0 && board->Quiet()) return;
      if (std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::yield();
    }
  };
  platform.Advance(100);
  settle();
  FUZZ_CHECK(Idle(*fm));

  fm->Ctl.ChipSelect.ItemIndex = chip % static_cast<int>(fm->Ctl.ChipSelect.Items.size());
  fm->ChipSelectChange();
  fm->DoLoadProcedure(false, hexFile);
  view.Messages.clear();

  board->Armed = true;
  switch (operation % 6) {
    case 0:
      fm->ReadButtClick();
      break;
    case 1:
      fm->VerfButtClick();
      break;
    case 2:
      fm->ProgButtClick();
      break;
    case 3:
      fm->BlankButtClick();
      break;
    case 4:
      fm->ReadChipID1Click();
      break;
    case 5:
      fm->OscalButtClick();
      break;
  }
  // The watchdog gives up after 14 ticks and a reset follows: a few hundred
  // ticks is room for many such rounds.
  int ticks = 0;
  for (settle(); !Idle(*fm) && ticks < 400; ++ticks) {
    platform.Advance(100);
    settle();
  }
  FUZZ_CHECK(Idle(*fm));
  return 0;
}
