#include "serial/QueuedLineDevice.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

TQueuedLineDevice::TQueuedLineDevice() : FEventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TQueuedLineDevice::~TQueuedLineDevice() {
  if (FEventFd >= 0) close(FEventFd);
}

int TQueuedLineDevice::Configure(const TLineSettings& settings) {
  std::lock_guard<std::mutex> lock(FMutex);
  FSettings = settings;
  return 0;
}

// Keeps the eventfd readable while bytes wait, as a tty would be. Raised
// without the lock, lowered with it held and the queue empty.
void TQueuedLineDevice::Signal(bool bytesWaiting) {
  uint64_t value = 0;
  if (bytesWaiting) {
    value = 1;
    if (write(FEventFd, &value, sizeof value) < 0) {
      // Only fails when the counter is saturated: it is readable anyway.
    }
  } else if (read(FEventFd, &value, sizeof value) < 0) {
    // EAGAIN: it was not signalled.
  }
}

long TQueuedLineDevice::Read(uint8_t* buffer, size_t size) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FClosed) return -EBADF;
  const size_t n = std::min(size, FRx.size());
  std::copy_n(FRx.begin(), n, buffer);
  FRx.erase(FRx.begin(), FRx.begin() + static_cast<long>(n));
  if (n > 0 && FRx.empty()) Signal(false);
  return static_cast<long>(n);
}

long TQueuedLineDevice::Write(const uint8_t* data, size_t size) {
  if (IsClosed()) return -EBADF;
  HostWrote(data, size);
  return static_cast<long>(size);
}

long TQueuedLineDevice::RxWaiting() {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FClosed) return -EBADF;
  // A signal that came after its bytes were read (Deliver signals after
  // letting go of the lock) must not leave poll() reporting bytes.
  if (FRx.empty()) Signal(false);
  return static_cast<long>(FRx.size());
}

int TQueuedLineDevice::SetModemLine(TModemLine line, bool on) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FClosed) return EBADF;
    bool& state = line == mlDtr ? FDtr : FRts;
    if (state == on) return 0;
    state = on;
  }
  HostSetLine(line, on);
  return 0;
}

int TQueuedLineDevice::ModemInputs(TModemInputs& inputs) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FClosed) return EBADF;
  inputs = FInputs;
  return 0;
}

void TQueuedLineDevice::Close() {
  SetModemLine(mlDtr, false);
  SetModemLine(mlRts, false);
  std::lock_guard<std::mutex> lock(FMutex);
  FClosed = true;
  FRx.clear();
  Signal(false);
}

void TQueuedLineDevice::Deliver(const uint8_t* data, size_t size) {
  bool wasEmpty = false;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FClosed || size == 0) return;
    wasEmpty = FRx.empty();
    FRx.insert(FRx.end(), data, data + size);
  }
  // The event thread wakes to look at the queue at once: it must not find
  // the lock still held, or every reply costs it another sleep and wake-up.
  if (wasEmpty) Signal(true);
}

bool TQueuedLineDevice::LineState(TModemLine line) const {
  std::lock_guard<std::mutex> lock(FMutex);
  return line == mlDtr ? FDtr : FRts;
}

bool TQueuedLineDevice::IsClosed() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FClosed;
}

TLineSettings TQueuedLineDevice::Settings() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSettings;
}

void TQueuedLineDevice::SetModemInputs(const TModemInputs& inputs) {
  std::lock_guard<std::mutex> lock(FMutex);
  FInputs = inputs;
}
