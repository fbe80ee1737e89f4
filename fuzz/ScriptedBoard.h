// A board whose replies a script corrupts: the simulated board answers every
// command, and the script may replace, drop, extend or split each piece of
// the reply before it reaches the host. Once the script is used up the board
// answers truly, so every run can end.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "FuzzInput.h"
#include "serial/QueuedLineDevice.h"
#include "sim/SimBoard.h"

class TScriptedBoard {
 public:
  TScriptedBoard(const uint8_t* script, size_t size, int boardType = 1) : Board(boardType), FScript(script, size) {}
  TSimBoard Board;
  // Corrupts only once armed, so start-up meets a sound board.
  bool Armed = false;

  void HostWrote(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(FMutex);
    Board.Receive(bytes);
    Collect();
  }
  void HostSetDtr(bool level) {
    std::lock_guard<std::mutex> lock(FMutex);
    Board.SetDtr(level);
    if (Board.InReset()) FPieces.clear();
    Collect();
  }
  // The next piece for the host, if any.
  bool NextPiece(std::string& piece) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FPieces.empty()) return false;
    piece = std::move(FPieces.front());
    FPieces.pop_front();
    return true;
  }
  bool Quiet() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FPieces.empty();
  }

 private:
  void Collect() {
    while (Board.HasOutput()) {
      std::string piece = Board.TakePiece();
      if (!Armed || FScript.Empty()) {
        FPieces.push_back(std::move(piece));
        continue;
      }
      const uint8_t op = FScript.Byte();
      switch (op % 8) {
        case 4:  // another reply in its place
          FPieces.push_back(FScript.Take(FScript.Byte() % 24));
          break;
        case 5:  // lost on the way
          break;
        case 6:  // followed by garbage
          FPieces.push_back(piece + FScript.Take(1 + FScript.Byte() % 4));
          break;
        case 7: {  // split in two notifications
          const size_t at = piece.empty() ? 0 : FScript.Byte() % piece.size();
          FPieces.push_back(piece.substr(0, at));
          FPieces.push_back(piece.substr(at));
          break;
        }
        default:
          FPieces.push_back(std::move(piece));
      }
    }
  }

  std::mutex FMutex;
  TFuzzBytes FScript;
  std::deque<std::string> FPieces;
};

// The line the port opens: hands the board one piece per notification, the
// next when the host has read everything, as a board pauses between pieces.
class TScriptedLine : public TQueuedLineDevice {
 public:
  explicit TScriptedLine(std::shared_ptr<TScriptedBoard> board) : FBoard(std::move(board)) {}
  long Read(uint8_t* buffer, size_t size) override {
    const long n = TQueuedLineDevice::Read(buffer, size);
    if (n == 0) DeliverNext();
    return n;
  }

 protected:
  void HostWrote(const uint8_t* data, size_t size) override {
    FBoard->HostWrote(std::string(reinterpret_cast<const char*>(data), size));
    if (RxWaiting() == 0) DeliverNext();
  }
  void HostSetLine(TModemLine line, bool on) override {
    if (line != mlDtr) return;
    FBoard->HostSetDtr(on);
    if (RxWaiting() == 0) DeliverNext();
  }

 private:
  void DeliverNext() {
    std::string piece;
    while (FBoard->NextPiece(piece))
      if (!piece.empty()) {
        Deliver(piece);
        return;
      }
  }
  std::shared_ptr<TScriptedBoard> FBoard;
};
