#include "sim/SimulatedBoard.h"

#include <sys/prctl.h>

#include <algorithm>

#include "sim/SimLine.h"

TSimulatedBoard::TSimulatedBoard(int boardType) : FBoard(boardType) {}

TSimulatedBoard::~TSimulatedBoard() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  if (FWorker.joinable()) FWorker.join();
  if (FOperator.joinable()) FOperator.join();
}

void TSimulatedBoard::With(const std::function<void(TSimBoard&)>& change) {
  std::lock_guard<std::mutex> lock(FMutex);
  change(FBoard);
  Flush();
}

void TSimulatedBoard::Arrive(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FLine) return;
  FBytesToHost += static_cast<long long>(bytes.size());
  FLine->Deliver(bytes);
}

void TSimulatedBoard::SetLineSpeed(bool on) {
  std::lock_guard<std::mutex> lock(FMutex);
  FLineSpeed = on;
  if (on && !FWorker.joinable()) FWorker = std::thread([this] { Run(); });
}

bool TSimulatedBoard::LineSpeed() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FLineSpeed;
}

bool TSimulatedBoard::Quiet() {
  std::lock_guard<std::mutex> lock(FMutex);
  // Paced replies wait for the test, not for time.
  return (FPaced || !FBoard.HasOutput()) && FToBoard.empty() && FToHost.empty();
}

void TSimulatedBoard::SetPaced(bool on) {
  std::lock_guard<std::mutex> lock(FMutex);
  FPaced = on;
  Flush();
}

bool TSimulatedBoard::Release() {
  std::lock_guard<std::mutex> lock(FMutex);
  return SendPiece();
}

void TSimulatedBoard::SetWriteTimes(const TWriteTimes& times) {
  std::lock_guard<std::mutex> lock(FMutex);
  FWriteTimes = times;
}

TSimulatedBoard::TWriteTimes TSimulatedBoard::TypicalWriteTimes() {
  using std::chrono::microseconds;
  return {microseconds(250), microseconds(4000), microseconds(5000)};
}

std::chrono::nanoseconds TSimulatedBoard::WriteTime() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FWriteTime;
}

std::chrono::nanoseconds TSimulatedBoard::HostTime() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FHostTime;
}

std::vector<TSimulatedBoard::THostTurn> TSimulatedBoard::HostTurns() {
  std::lock_guard<std::mutex> lock(FMutex);
  return {FHostTurns.begin(), FHostTurns.end()};
}

long long TSimulatedBoard::BytesToBoard() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FBytesToBoard;
}

long long TSimulatedBoard::BytesToHost() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FBytesToHost;
}

void TSimulatedBoard::Attach(TSimLine* line) {
  std::lock_guard<std::mutex> lock(FMutex);
  FLine = line;
  FToHost.clear();
}

void TSimulatedBoard::Detach(TSimLine* line) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FLine == line) FLine = nullptr;
}

std::chrono::nanoseconds TSimulatedBoard::ByteTime() const {
  // Start bit, 8 data bits, stop bit.
  const int baud = FLine ? FLine->Settings().Baudrate : 19200;
  return std::chrono::nanoseconds(10'000'000'000LL / (baud > 0 ? baud : 19200));
}

void TSimulatedBoard::HostWrote(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(FMutex);
  FBytesToBoard += static_cast<long long>(bytes.size());
  if (!FLineSpeed) {
    FBoard.Receive(bytes);
    Flush();
    return;
  }
  if (FHostOwes) {
    const auto now = TClock::now();
    FHostTime += now - FDeliveredAt;
    FHostOwes = false;
    if (FHostTurns.size() == kTurnsKept) FHostTurns.pop_front();
    FHostTurns.push_back({FDeliveredLast, bytes.size(), now - FDeliveredAt, now});
  }
  const auto start = std::max(TClock::now(), FBoardBusyUntil);
  FBoardBusyUntil = start + ByteTime() * static_cast<long>(bytes.size());
  FToBoard.push_back({FBoardBusyUntil, bytes});
  FWake.notify_all();
}

void TSimulatedBoard::HostSetDtr(bool level) {
  std::lock_guard<std::mutex> lock(FMutex);
  FBoard.SetDtr(level);
  if (FBoard.InReset()) {
    // A board in reset neither hears nor sends: the wire goes quiet.
    FToBoard.clear();
    FToHost.clear();
    FBoardBusyUntil = FHostBusyUntil = TClock::time_point{};
  }
  Flush();
}

void TSimulatedBoard::HostFoundNothing() {
  // On the line the next piece comes when its time comes. Asked without the
  // lock: the line's thread may hold it while the host reads.
  if (FLineSpeed) return;
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FLineSpeed) DeliverOnePiece();
}

void TSimulatedBoard::Flush() { Flush(TClock::now()); }

void TSimulatedBoard::Flush(TClock::time_point from) {
  if (!FLineSpeed) {
    DeliverOnePiece();
    return;
  }
  // Each piece goes out in slices of at most 64 bytes, each slice arriving
  // when its last byte would; a short pause between pieces keeps them apart.
  // None after the last: the board answers the next command at once.
  constexpr size_t kSlice = 64;
  const auto pause = std::chrono::milliseconds(5);
  auto at = std::max({from, FHostBusyUntil, FBoardWorkUntil});
  for (bool first = true; FBoard.HasOutput(); first = false) {
    if (!first) at += pause;
    const std::string piece = FBoard.TakePiece();
    for (size_t from = 0; from < piece.size(); from += kSlice) {
      const std::string slice = piece.substr(from, kSlice);
      at += ByteTime() * static_cast<long>(slice.size());
      FToHost.push_back({at, slice});
    }
  }
  FHostBusyUntil = at;
  FWake.notify_all();
}

void TSimulatedBoard::DeliverOnePiece() {
  if (!FPaced) SendPiece();
}

bool TSimulatedBoard::SendPiece() {
  if (!FLine || !FBoard.HasOutput() || FLine->RxWaiting() != 0) return false;
  const std::string piece = FBoard.TakePiece();
  FBytesToHost += static_cast<long long>(piece.size());
  FLine->Deliver(piece);
  return true;
}

void TSimulatedBoard::Run() {
  // Bytes arrive when the line says: without this every wake-up may come up
  // to 50 us late, and a conversation of thousands of turns runs slow.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::unique_lock<std::mutex> lock(FMutex);
  while (!FStop) {
    const auto now = TClock::now();
    if (!FToBoard.empty() && FToBoard.front().Due <= now) {
      const auto arrived = FToBoard.front().Due;
      const std::string bytes = std::move(FToBoard.front().Bytes);
      FToBoard.pop_front();
      const TSimBoard::TWritten before = FBoard.Written;
      FBoard.Receive(bytes);
      const TSimBoard::TWritten& after = FBoard.Written;
      const auto work = FWriteTimes.RomWord * (after.RomWords - before.RomWords) +
                        FWriteTimes.EepromByte * (after.EepromBytes - before.EepromBytes) +
                        FWriteTimes.ConfigCommand * (after.ConfigCommands - before.ConfigCommands);
      FWriteTime += work;
      // The board heard the bytes when their last one was in, however late
      // this thread woke; its answer waits for the write.
      FBoardWorkUntil = arrived + work;
      Flush(arrived);
      continue;
    }
    if (!FToHost.empty() && FToHost.front().Due <= now) {
      const std::string bytes = std::move(FToHost.front().Bytes);
      FToHost.pop_front();
      FBytesToHost += static_cast<long long>(bytes.size());
      // The host's turn starts as the bytes become there to read.
      FDeliveredAt = TClock::now();
      FDeliveredLast = bytes.back();
      FHostOwes = true;
      if (FLine) FLine->Deliver(bytes);
      continue;
    }
    auto next = TClock::time_point::max();
    if (!FToBoard.empty()) next = std::min(next, FToBoard.front().Due);
    if (!FToHost.empty()) next = std::min(next, FToHost.front().Due);
    if (next == TClock::time_point::max())
      FWake.wait(lock);
    else
      FWake.wait_until(lock, next);
  }
}

void TSimulatedBoard::SetOperator(std::chrono::milliseconds handTime) {
  std::lock_guard<std::mutex> lock(FMutex);
  FHandTime = handTime;
  if (handTime.count() > 0 && !FOperator.joinable()) FOperator = std::thread([this] { RunOperator(); });
}

void TSimulatedBoard::RunOperator() {
  std::unique_lock<std::mutex> lock(FMutex);
  auto waitingSince = TClock::time_point::max();
  while (!FStop) {
    const bool waiting = FBoard.AwaitingInsert() || FBoard.AwaitingRemove();
    const auto now = TClock::now();
    if (!waiting) {
      waitingSince = TClock::time_point::max();
    } else if (waitingSince == TClock::time_point::max()) {
      waitingSince = now;
    } else if (FHandTime.count() > 0 && now - waitingSince >= FHandTime) {
      if (FBoard.AwaitingRemove()) {
        FBoard.RemoveChip();
      } else {
        if (FBoard.Tray.empty()) FBoard.Tray.push_back(FBoard.FreshChip());
        FBoard.InsertChip();
      }
      waitingSince = TClock::time_point::max();
      Flush();
    }
    // A person's pace: looking at the socket every few milliseconds will do.
    FWake.wait_for(lock, std::chrono::milliseconds(10));
  }
}
