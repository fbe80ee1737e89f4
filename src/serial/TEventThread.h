// The serial component's companion thread: waits on the port with poll() and
// hands every event to the main thread synchronously (it waits until the
// main thread has run the handler). Order within one wake-up: CTS, DSR, RLSD
// changes, transmit empty, break, ring, received data.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "serial/LineDevice.h"

class TSerial;

class TEventThread {
 public:
  // The modem inputs as the port opened; changes after that are events.
  struct TModemBaseline {
    bool HaveCounters = false;
    bool HaveInputs = false;
    TLineCounters Counters;
    TModemInputs Inputs;
  };
  static TModemBaseline TakeBaseline(TLineDevice& device);

  explicit TEventThread(TSerial& serial);
  // Ends the thread and waits for it: at most one hand-over or one 100 ms
  // sleep away.
  ~TEventThread();
  TEventThread(const TEventThread&) = delete;
  TEventThread& operator=(const TEventThread&) = delete;

 private:
  // One open of the port, as the thread sees it.
  struct TWatch : TModemBaseline {
    std::shared_ptr<TLineDevice> Device;
    unsigned Generation = 0;
    bool RxStalled = false;  // bytes are left that no handler took
    uint64_t RxArrived = 0;  // bytes received up to the last receive event
    bool HungUp = false;     // the device reported an error: watched no more
  };
  struct TModemEvents {
    bool Cts = false, Dsr = false, Rlsd = false, Ring = false, Break = false;
  };

  void Execute();
  void WaitWhileClosed();
  void WatchOnce(TWatch& w);
  void StartWatch(TWatch& w, const TModemBaseline& baseline);
  void LookAtModem(TWatch& w, TModemEvents& ev);
  void HandleRx(TWatch& w);
  void DrainWake();
  // Runs fn on the main thread unless the port was closed or reopened since
  // w began; false when it did not run.
  bool HandOver(const TWatch& w, const std::function<void()>& fn);

  TSerial& FSerial;
  std::atomic<bool> FTerminated{false};
  bool FCtsState = false;
  bool FDsrState = false;
  bool FRlsdState = false;
  std::thread FThread;
};
