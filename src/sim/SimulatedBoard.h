// The simulated board as a port reaches it: the board's state machine, the
// lock that guards it, and the line between it and the host. It outlives the
// port's opens, as a real board outlives its cable: each open of a "sim" port
// gets a TSimLine attached to it.
//
// Instant by default: replies are ready as soon as the host's command is
// complete, one piece per receive notification. In line-speed mode bytes in
// both directions take the time the port's baud rate gives them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimBoard.h"

class TSimLine;

class TSimulatedBoard {
 public:
  explicit TSimulatedBoard(int boardType = 1);
  ~TSimulatedBoard();
  TSimulatedBoard(const TSimulatedBoard&) = delete;
  TSimulatedBoard& operator=(const TSimulatedBoard&) = delete;

  // Changes the board (its chip, its faults) or acts on it (a chip inserted),
  // under its lock; what it sends as a result goes on the line.
  void With(const std::function<void(TSimBoard&)>& change);
  // Reads the board under its lock.
  template <typename F>
  auto Look(F f) {
    std::lock_guard<std::mutex> lock(FMutex);
    return f(static_cast<const TSimBoard&>(FBoard));
  }

  // Bytes reach the host's receive queue now, whatever the board is doing:
  // what a USB adapter still held from before a reset, or noise on the line.
  void Arrive(const std::string& bytes);

  // Paced (instant mode only): the board's replies wait until the test
  // releases them, a piece at a time, e.g. to answer slowly on the manual
  // clock. Release sends the next piece; false when none waits or the host
  // has not read the last one.
  void SetPaced(bool on);
  bool Release();

  // Emulates the wire: bytes take 10 bits each at the port's baud rate.
  void SetLineSpeed(bool on);
  bool LineSpeed();

  // With the line emulated, the board also takes this long per cell it
  // writes before it answers; none unless set.
  struct TWriteTimes {
    std::chrono::microseconds RomWord{0}, EepromByte{0}, ConfigCommand{0};
  };
  void SetWriteTimes(const TWriteTimes& times);
  // The data sheets' typical figures for flash parts: a ROM word in 0.25 ms
  // (a 16-word row in 4 ms), an EEPROM byte in 4 ms, a configuration write in 5 ms.
  static TWriteTimes TypicalWriteTimes();
  // The time the board has spent writing since creation.
  std::chrono::nanoseconds WriteTime();
  // With the line emulated: the time the host took, summed over every answer,
  // from the answer's last byte reaching it to its next byte on the wire.
  std::chrono::nanoseconds HostTime();
  // The same, turn by turn (the latest kTurnsKept): the answer's last byte,
  // how many bytes the host's next write carried, the time it took, and when
  // that write came.
  struct THostTurn {
    char Answer = 0;
    size_t Sent = 0;
    std::chrono::nanoseconds Time{0};
    std::chrono::steady_clock::time_point At{};
  };
  static constexpr size_t kTurnsKept = 1 << 16;
  std::vector<THostTurn> HostTurns();

  // Nothing on its way: no reply waiting in the board or on the wire.
  bool Quiet();

  // Someone at the socket: whenever the board waits for a chip to go out or
  // in, it happens after handTime, and each chip put in is a new, blank one
  // of the kind taken out. Zero (the default): nobody, tests act themselves.
  void SetOperator(std::chrono::milliseconds handTime);

  // Bytes the host wrote and the board took, and bytes the board sent, since
  // creation: what went over the wire.
  long long BytesToBoard();
  long long BytesToHost();

 private:
  friend class TSimLine;
  using TClock = std::chrono::steady_clock;
  struct TTransfer {
    TClock::time_point Due;
    std::string Bytes;
  };

  // From the attached line (no line lock held).
  void Attach(TSimLine* line);
  void HostWrote(const std::string& bytes);
  void HostSetDtr(bool level);
  void HostFoundNothing();  // the host read everything there was
  void Detach(TSimLine* line);

  // Moves what the board has sent toward the host, from now or from the
  // moment the board heard the command. FMutex held.
  void Flush();
  void Flush(TClock::time_point from);
  void DeliverOnePiece();
  bool SendPiece();
  std::chrono::nanoseconds ByteTime() const;
  void Run();  // line-speed worker
  void RunOperator();

  std::mutex FMutex;
  std::condition_variable FWake;
  TSimBoard FBoard;
  TSimLine* FLine = nullptr;
  std::atomic<bool> FLineSpeed{false};  // also read without the lock
  bool FPaced = false;
  bool FStop = false;
  std::thread FWorker;
  std::deque<TTransfer> FToBoard;
  std::deque<TTransfer> FToHost;
  TClock::time_point FBoardBusyUntil{};  // end of the host's last byte on the wire
  TClock::time_point FHostBusyUntil{};   // end of the board's last byte on the wire
  TClock::time_point FBoardWorkUntil{};  // end of the board's last write
  TWriteTimes FWriteTimes;
  std::chrono::nanoseconds FWriteTime{0};
  std::chrono::nanoseconds FHostTime{0};
  TClock::time_point FDeliveredAt{};
  char FDeliveredLast = 0;
  std::deque<THostTurn> FHostTurns;
  bool FHostOwes = false;  // an answer reached the host; its next write ends the turn
  std::thread FOperator;
  std::chrono::milliseconds FHandTime{0};
  long long FBytesToBoard = 0;
  long long FBytesToHost = 0;
};
