#include "sim/SimLine.h"

#include "sim/SimulatedBoard.h"

TSimLine::TSimLine(std::shared_ptr<TSimulatedBoard> board) : FBoard(std::move(board)) { FBoard->Attach(this); }

TSimLine::~TSimLine() { FBoard->Detach(this); }

long TSimLine::Read(uint8_t* buffer, size_t size) {
  const long n = TQueuedLineDevice::Read(buffer, size);
  // The host has taken the last piece: the board's next piece comes as a
  // notification of its own, as it would after the board's pause.
  if (n == 0) FBoard->HostFoundNothing();
  return n;
}

void TSimLine::Close() {
  TQueuedLineDevice::Close();
  FBoard->Detach(this);
}

void TSimLine::HostWrote(const uint8_t* data, size_t size) {
  FBoard->HostWrote(std::string(reinterpret_cast<const char*>(data), size));
}

void TSimLine::HostSetLine(TModemLine line, bool on) {
  if (line == mlDtr) FBoard->HostSetDtr(on);
}
