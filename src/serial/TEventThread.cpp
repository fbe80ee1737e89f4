#include "serial/TEventThread.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/TPlatform.h"
#include "serial/TSerial.h"

namespace {

// How often the modem inputs are looked at while the port is open; the
// drivers cannot wake poll() for them.
constexpr int kModemPollMs = 50;
// How often the transmit queue is looked at until it has run empty.
constexpr int kTxPollMs = 5;
// How often a receive queue that no handler emptied is looked at for new bytes.
constexpr int kStalledRxPollMs = 10;
constexpr int kClosedSleepMs = 100;

int ShorterTimeout(int current, int candidate) { return current < 0 ? candidate : std::min(current, candidate); }

}  // namespace

TEventThread::TEventThread(TSerial& serial) : FSerial(serial), FThread([this] { Execute(); }) {}

TEventThread::~TEventThread() {
  FTerminated = true;
  FSerial.Wake();
  FThread.join();
}

void TEventThread::Execute() {
  TWatch w;
  while (!FTerminated.load()) {
    std::shared_ptr<TLineDevice> dev;
    unsigned gen = 0;
    TModemBaseline baseline;
    {
      std::lock_guard<std::mutex> lock(FSerial.FDeviceMutex);
      dev = FSerial.FDevice;
      gen = FSerial.FGeneration.load();
      baseline = FSerial.FBaseline;
    }
    if (!dev || FSerial.FClosing.load()) {
      w = TWatch();
      dev.reset();
      FSerial.ThreadIdle();
      WaitWhileClosed();
      continue;
    }
    FSerial.FThreadBusy = true;
    if (w.Device != dev || w.Generation != gen) {
      w = TWatch();
      w.Device = std::move(dev);
      w.Generation = gen;
      StartWatch(w, baseline);
    }
    WatchOnce(w);
  }
  FSerial.ThreadIdle();
}

void TEventThread::WaitWhileClosed() {
  pollfd p{FSerial.FWakeFd, POLLIN, 0};
  if (poll(&p, 1, kClosedSleepMs) > 0) DrainWake();
}

void TEventThread::DrainWake() {
  uint64_t value;
  if (read(FSerial.FWakeFd, &value, sizeof value) < 0) {
    // EAGAIN: someone else drained it.
  }
}

TEventThread::TModemBaseline TEventThread::TakeBaseline(TLineDevice& device) {
  TModemBaseline b;
  b.HaveCounters = device.LineCounters(b.Counters) == 0;
  b.HaveInputs = device.ModemInputs(b.Inputs) == 0;
  return b;
}

void TEventThread::StartWatch(TWatch& w, const TModemBaseline& baseline) {
  static_cast<TModemBaseline&>(w) = baseline;
  w.RxArrived = FSerial.FRxTaken.load();
  FCtsState = w.Inputs.Cts;
  FDsrState = w.Inputs.Dsr;
  FRlsdState = w.Inputs.Rlsd;
}

void TEventThread::WatchOnce(TWatch& w) {
  TLineDevice& dev = *w.Device;
  int timeout = -1;
  if (w.HaveCounters || w.HaveInputs) timeout = kModemPollMs;
  if (FSerial.FTxPending) timeout = ShorterTimeout(timeout, kTxPollMs);
  if (w.RxStalled) timeout = ShorterTimeout(timeout, kStalledRxPollMs);
  if (w.HungUp) timeout = kClosedSleepMs;
  pollfd fds[2] = {{w.HungUp ? -1 : dev.PollFd(), static_cast<short>(w.RxStalled ? 0 : POLLIN), 0},
                   {FSerial.FWakeFd, POLLIN, 0}};
  const int r = poll(fds, 2, timeout);
  if (r < 0) {
    if (errno == EINTR) return;
    const int err = errno;
    HandOver(w, [this, err] { FSerial.ReportSystemError(err); });
    w.HungUp = true;
    return;
  }
  if (fds[1].revents & POLLIN) DrainWake();
  // Closed or reopened meanwhile: the wake-up is not for this open.
  if (FSerial.FClosing.load() || FSerial.FGeneration.load() != w.Generation || FTerminated.load()) return;
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
    // The device went away (a USB adapter unplugged): say so once and stop
    // watching it; the port stays open until it is closed.
    w.HungUp = true;
    HandOver(w, [this] { FSerial.ReportSystemError(EIO); });
    return;
  }

  TModemEvents ev;
  LookAtModem(w, ev);
  if (ev.Cts) {
    const bool state = FCtsState;
    HandOver(w, [this, state] {
      if (FSerial.OnSignalChange) FSerial.OnSignalChange(msCts, state);
    });
  }
  if (ev.Dsr) {
    const bool state = FDsrState;
    HandOver(w, [this, state] {
      if (FSerial.OnSignalChange) FSerial.OnSignalChange(msDsr, state);
    });
  }
  if (ev.Rlsd) {
    const bool state = FRlsdState;
    HandOver(w, [this, state] {
      if (FSerial.OnSignalChange) FSerial.OnSignalChange(msRlsd, state);
    });
  }
  if (FSerial.FTxPending && dev.TxWaiting() == 0) {
    FSerial.FTxPending = false;
    HandOver(w, [this] {
      if (FSerial.OnTxEmpty) FSerial.OnTxEmpty();
    });
  }
  if (ev.Break)
    HandOver(w, [this] {
      if (FSerial.OnBreak) FSerial.OnBreak();
    });
  if (ev.Ring)
    HandOver(w, [this] {
      if (FSerial.OnRing) FSerial.OnRing();
    });
  HandleRx(w);
}

void TEventThread::LookAtModem(TWatch& w, TModemEvents& ev) {
  TModemInputs inputs;
  if (w.HaveCounters) {
    TLineCounters c;
    if (w.Device->LineCounters(c) != 0) return;
    ev.Cts = c.Cts != w.Counters.Cts;
    ev.Dsr = c.Dsr != w.Counters.Dsr;
    ev.Rlsd = c.Rlsd != w.Counters.Rlsd;
    ev.Ring = c.Ring != w.Counters.Ring;
    ev.Break = c.Break != w.Counters.Break;
    w.Counters = c;
    if ((ev.Cts || ev.Dsr || ev.Rlsd) && w.Device->ModemInputs(inputs) == 0) w.Inputs = inputs;
  } else if (w.HaveInputs) {
    if (w.Device->ModemInputs(inputs) != 0) return;
    ev.Cts = inputs.Cts != w.Inputs.Cts;
    ev.Dsr = inputs.Dsr != w.Inputs.Dsr;
    ev.Rlsd = inputs.Rlsd != w.Inputs.Rlsd;
    ev.Ring = inputs.Ring && !w.Inputs.Ring;
    w.Inputs = inputs;
  }
  FCtsState = w.Inputs.Cts;
  FDsrState = w.Inputs.Dsr;
  FRlsdState = w.Inputs.Rlsd;
}

void TEventThread::HandleRx(TWatch& w) {
  // Bytes that ever arrived = taken so far + waiting; read consistently
  // while the main thread takes none.
  uint64_t taken = 0;
  long waiting = 0;
  do {
    taken = FSerial.FRxTaken.load();
    waiting = w.Device->RxWaiting();
  } while (taken != FSerial.FRxTaken.load());
  if (waiting <= 0) {
    w.RxStalled = false;
    return;
  }
  // A handler that left bytes behind hears again only when more arrive, as
  // with a "character received" event.
  const uint64_t arrived = taken + static_cast<uint64_t>(waiting);
  if (arrived <= w.RxArrived) {
    w.RxStalled = true;
    return;
  }
  w.RxArrived = arrived;
  HandOver(w, [this] { FSerial.RaiseRxEvent(); });
  // Look again at once: bytes that came during the handler are news.
  w.RxStalled = false;
}

bool TEventThread::HandOver(const TWatch& w, const std::function<void()>& fn) {
  TSerial& s = FSerial;
  if (s.FClosing.load() || s.FGeneration.load() != w.Generation || FTerminated.load()) return false;
  const unsigned gen = w.Generation;
  return s.FPlatform.Synchronize(
      [&s, gen, &fn] {
        if (s.FGeneration.load() != gen) return;
        s.FInHandler = true;
        struct TReset {
          std::atomic<bool>& Flag;
          ~TReset() { Flag = false; }
        } reset{s.FInHandler};
        fn();
      },
      s.FClosing);
}
