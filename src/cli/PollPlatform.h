// The machine's services for the core without a window system: timers on the
// monotonic clock, the hand-over from the serial event thread through an
// eventfd, all waited for with poll(). Ctrl+C reaches the loop through a
// self-pipe, so a blocking wait never hides it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/MainThreadQueue.h"
#include "base/TPlatform.h"

class PollPlatform : public TPlatform {
 public:
  PollPlatform();
  ~PollPlatform() override;
  PollPlatform(const PollPlatform&) = delete;
  PollPlatform& operator=(const PollPlatform&) = delete;

  // Called on the main thread for the first Ctrl+C (cancel) and the second
  // (stop at once).
  std::function<void()> OnInterrupt;
  std::function<void()> OnHardStop;
  // Run after every event delivered to the core (timer tick, handed-over work).
  std::function<void()> AfterEvent;
  // Environment values that take precedence over the process environment
  // (a device path given on the command line becomes QUENZIL_COM<n>).
  std::map<std::string, std::string> EnvOverride;

  // Handles events until done() holds; false when timeoutMs ran out first
  // (a negative timeout waits for ever).
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = -1);

  void AttachTimer(TTimer& timer) override;
  void DetachTimer(TTimer& timer) override;
  void Delay(int ms) override;
  bool Synchronize(const std::function<void()>& fn, const std::atomic<bool>& abandon) override;
  void ProcessMessages() override;
  std::string LongTimeString() override;
  bool ShellOpen(const std::string& path) override;
  void ShowHelp(const std::string&) override {}
  void CloseHelp() override {}
  void Beep() override {}
  std::optional<std::string> GetEnv(const std::string& name) override;

  // Installs the SIGINT/SIGTERM handlers that feed the loop.
  static void CatchInterrupts();
  // A SIGTERM came (rather than a Ctrl+C).
  static bool Terminated();
  // A Ctrl+C or a SIGTERM came, whether or not a loop has handled it yet.
  static bool Interrupted();

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    TTimer* Timer;
    Clock::time_point Due;
  };

  // Waits up to timeoutMs for the wake descriptors, then runs what came.
  void WaitAndDispatch(int timeoutMs);
  void HandleInterrupts();
  void FireDueTimers();
  int MsToNextTimer() const;

  TMainThreadQueue FQueue;
  int FWakeFd = -1;
  std::vector<Entry> FTimers;
  int FInterruptsSeen = 0;
};
