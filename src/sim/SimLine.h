// One open of a "sim" port: a software line device whose far end is a
// simulated board.
#pragma once

#include <memory>

#include "serial/QueuedLineDevice.h"

class TSimulatedBoard;

class TSimLine : public TQueuedLineDevice {
 public:
  // Attaches itself to the board; the board lives as long as its lines.
  explicit TSimLine(std::shared_ptr<TSimulatedBoard> board);
  ~TSimLine() override;

  long Read(uint8_t* buffer, size_t size) override;
  // Lowers the lines (the board sees DTR drop) and detaches the board.
  void Close() override;

 protected:
  void HostWrote(const uint8_t* data, size_t size) override;
  void HostSetLine(TModemLine line, bool on) override;

 private:
  std::shared_ptr<TSimulatedBoard> FBoard;
};
