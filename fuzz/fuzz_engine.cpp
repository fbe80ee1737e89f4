// The protocol engine against a board whose replies the input corrupts, or
// that floods the line with bytes of its own without end, during every
// operation, on the manual clock, with a board of any type. Whatever arrives,
// the engine ends at idle within a bounded number of watchdog ticks, having
// read and written only inside its bounded buffers; a flood ends every
// operation with a data error within the watchdog's time.
#include <algorithm>
#include <atomic>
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
#include "app/TEraseFm.h"
#include "app/TProjFm.h"
#include "base/TextFile.h"
#include "protocol/WireProtocol.h"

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

bool Idle(TProjFm& fm) { return fm.Engine.Step() == TStep::Idle && !fm.Timer1.Enabled(); }

// The scripted board, and once flooding, bytes of its own that never stop:
// from a given command of the host on, with it and whenever the host has
// found the line empty, the next helping of a pattern.
class TFloodLine : public TScriptedLine {
 public:
  TFloodLine(std::shared_ptr<TScriptedBoard> board, std::string pattern, size_t helping, int startAfter,
             std::shared_ptr<std::atomic<int>> flooding)
      : TScriptedLine(std::move(board)),
        FPattern(std::move(pattern)),
        FHelping(helping),
        FStartAfter(startAfter),
        FFlooding(std::move(flooding)) {}
  long Read(uint8_t* buffer, size_t size) override {
    const long n = TScriptedLine::Read(buffer, size);
    // The next helping once the host has found the line empty.
    if (n == 0) Refill();
    return n;
  }

 protected:
  // The flood begins with whatever the host sends first.
  void HostWrote(const uint8_t* data, size_t size) override {
    TScriptedLine::HostWrote(data, size);
    if (*FFlooding) ++FWrites;
    Refill();
  }

 private:
  void Refill() {
    if (!*FFlooding || FWrites <= FStartAfter || RxWaiting() != 0) return;
    std::string bytes;
    for (size_t i = 0; i < FHelping; ++i, FAt = (FAt + 1) % FPattern.size()) bytes += FPattern[FAt];
    Deliver(bytes);
    ++*FFlooding;
  }

  std::string FPattern;
  size_t FHelping;
  int FStartAfter;  // the host's commands of the operation before the flood
  int FWrites = 0;
  // Off (0), or on with the count of helpings sent plus one.
  std::shared_ptr<std::atomic<int>> FFlooding;
  size_t FAt = 0;
};

enum TOperation {
  opRead,
  opVerify,
  opProgram,
  opBlank,
  opChipId,
  opOscal,
  opErase,
  opWriteDebug,
  opReadDebug,
  opAutoProgram,
  opProtocolQuery,
  opReset,
  opCount
};

void Start(TProjFm& fm, FakeView& view, int operation) {
  switch (operation) {
    case opRead:
      return fm.ReadButtClick();
    case opVerify:
      return fm.VerfButtClick();
    case opProgram:
      return fm.ProgButtClick();
    case opBlank:
      return fm.BlankButtClick();
    case opChipId:
      return fm.ReadChipID1Click();
    case opOscal:
      return fm.OscalButtClick();
    case opErase:
      // Every chip as a flash chip, so the choice to erase is offered.
      fm.Chip.FFlashChip = true;
      view.OnShowModal = [](TForm& form) {
        if (auto* erase = dynamic_cast<TEraseFm*>(&form)) {
          erase->Echeck.Checked = false;
          erase->Echip.Checked = true;
        }
        return mrOk;
      };
      return fm.BlankButtClick();
    case opWriteDebug:
      view.OnShowModal = [](TForm&) { return mrOk; };
      return fm.WriteDebugClick();
    case opReadDebug:
      return fm.ReadDebugClick();
    case opAutoProgram:
      return fm.AutoProgramClick();
    case opProtocolQuery:
      return fm.Version1Click();
    case opReset:
      return fm.Reset1Click();
  }
}

bool ShowedDataError(const FakeView& view, size_t from) {
  for (size_t i = from; i < view.Messages.size(); ++i)
    if (view.Messages[i].Text == "Received data error.\r\rAbout to apply reset...") return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Loading makes the program's folder current; the fuzzer's paths are not.
  const TWorkingFolder keep;
  const int operation = data[0] % opCount;
  const uint8_t chip = data[1];
  const int boardType = (data[2] & 0x7F) % 6;
  // A flood: a pattern from the input, handed over in helpings of 1 to 64
  // bytes, and the board's own replies dropped or kept among it.
  const bool flood = (data[2] & 0x80) != 0 && size >= 5;
  const size_t helping = flood ? 1 + data[3] % 64 : 0;
  const size_t patternSize = flood ? 1 + data[4] % 32 : 0;
  // From the operation's first command, or up to 21 commands into it.
  const int startAfter = flood ? (data[4] >> 5) * 3 : 0;
  const size_t scriptAt = flood ? std::min(size, 5 + patternSize) : 3;
  const std::string pattern = flood ? std::string(reinterpret_cast<const char*>(data) + 5, scriptAt - 5) : "";
  auto board = std::make_shared<TScriptedBoard>(data + scriptAt, size - scriptAt, boardType);
  const auto flooding = std::make_shared<std::atomic<int>>(0);

  TempDir dir;
  dir.Write("chipinfo.cid", FuzzChipList());
  const std::string hexFile = dir.Write("code.hex", kHex);
  FakeView view;
  ManualPlatform platform;
  platform.Env["QUENZIL_COM1"] = "sim";
  auto fm = std::make_unique<TProjFm>(view, platform, dir.Path, TStringList{});
  fm->Serial1.SimulatedBoard = [&](int) {
    return std::make_unique<TFloodLine>(board, pattern.empty() ? std::string(1, '\0') : pattern, helping, startAfter,
                                        flooding);
  };
  size_t mostKept = 0;
  int notifications = 0;
  fm->Serial1.OnRxData = [&] {
    fm->Serial1RxData();
    mostKept = std::max(mostKept, fm->Engine.RxBuffer().size());
    ++notifications;
  };
  // Hands over what the board sent until the line is quiet, or while it
  // floods, a few dozen notifications; spins rather than sleeps, since every
  // reply crosses from the port's thread.
  const auto settle = [&] {
    const int from = notifications;
    const auto flowing = [&] { return *flooding > 1; };
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      platform.ProcessMessages();
      if (!flowing() && !platform.Queue.HasPending() && fm->Serial1.RxWaiting() == 0 && board->Quiet()) return;
      if (flowing() && notifications >= from + 40) return;
      // While flooding, at least one notification per tick, however busy
      // the machine, or the watchdog would see silence that is not there.
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waited > std::chrono::milliseconds(500) && (!flowing() || Idle(*fm) || notifications > from)) return;
      if (waited > std::chrono::seconds(3)) return;
      std::this_thread::yield();
    }
  };
  platform.Advance(100);
  // A busy machine may take a while over the greetings and the model match.
  for (int i = 0; i < 20 && !Idle(*fm); ++i) settle();
  // A board of another type than the program's is matched at start-up.
  FUZZ_CHECK(Idle(*fm));
  FUZZ_CHECK(fm->Engine.BoardType() == boardType);
  if (fm->Ctl.ChipSelect.Items.empty()) return 0;

  fm->Ctl.ChipSelect.ItemIndex = chip % static_cast<int>(fm->Ctl.ChipSelect.Items.size());
  fm->ChipSelectChange();
  fm->DoLoadProcedure(false, hexFile);
  view.Messages.clear();

  board->Armed = true;
  *flooding = flood ? 1 : 0;
  Start(*fm, view, operation);
  const bool started = !Idle(*fm);
  settle();
  // A reset is no operation: a flood of greetings of changing types keeps
  // matching models while it lasts (see below for how it ends).
  if (flood && started && operation != opReset) {
    // Once the flood has begun, the operation ends within the watchdog's
    // time: with a data error, or done before the flood could spoil it.
    int ticks = 0;
    for (int since = 0; since < 14 && ticks < 60 && !ShowedDataError(view, 0) && !Idle(*fm); ++ticks) {
      if (*flooding > 1) ++since;
      platform.Advance(100);
      settle();
    }
    if (*flooding > 1) FUZZ_CHECK(ShowedDataError(view, 0) || Idle(*fm));
  }
  *flooding = 0;
  // The watchdog gives up after 14 ticks and a reset follows: a few hundred
  // ticks is room for many such rounds.
  // Automatic programming waits for the next chip without a time limit, as
  // it should: there the user switches it off.
  const auto waitingForChip = [&] {
    return fm->Ctl.AutoProgram.Checked && !fm->Timer1.Enabled() &&
           (fm->Engine.Step() == TStep::WaitInsertion || fm->Engine.Step() == TStep::WaitRemoval);
  };
  int ticks = 0;
  for (settle(); !Idle(*fm) && !waitingForChip() && ticks < 400; ++ticks) {
    platform.Advance(100);
    settle();
  }
  if (waitingForChip()) fm->AutoProgramClick();
  FUZZ_CHECK(Idle(*fm));
  FUZZ_CHECK(mostKept <= kRxBufferLimit);
  return 0;
}
