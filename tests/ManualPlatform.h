// A platform for tests: time moves only when the test says so, timers tick
// on that clock, and work handed over from other threads runs when the test
// processes messages.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/MainThreadQueue.h"
#include "base/TPlatform.h"
#include "base/TTimer.h"

class ManualPlatform : public TPlatform {
 public:
  long long Now = 0;  // milliseconds since the test began
  long long TotalDelay = 0;
  std::vector<int> Delays;
  std::vector<std::string> Opened;  // ShellOpen calls
  bool ShellOpenResult = true;
  int Beeps = 0;
  int HelpShown = 0;
  std::vector<std::string> HelpSections;  // the manual's sections asked for
  int HelpClosed = 0;
  std::string TimeText = "12:00:00";
  // Run while Delay blocks, e.g. to let a simulated board answer.
  std::function<void(int)> OnDelay;
  // The machine as the port map sees it: no serial devices and an empty
  // environment unless a test says otherwise (Env["QUENZIL_COM1"] = "sim").
  std::vector<std::string> SerialDeviceList;
  std::map<std::string, std::string> Env;

  void AttachTimer(TTimer& timer) override {
    Timers.push_back({&timer, Now + timer.Interval()});
    timer.OnChanged = [this](TTimer& t) { Restart(t); };
  }
  void DetachTimer(TTimer& timer) override {
    timer.OnChanged = nullptr;
    Timers.erase(std::remove_if(Timers.begin(), Timers.end(), [&](const Entry& e) { return e.Timer == &timer; }),
                 Timers.end());
  }
  void Delay(int ms) override {
    Delays.push_back(ms);
    TotalDelay += ms;
    Now += ms;
    // Timers do not tick during a blocking wait; their next tick moves on.
    for (Entry& e : Timers)
      if (e.Due < Now) e.Due = Now;
    if (OnDelay) OnDelay(ms);
  }
  bool Synchronize(const std::function<void()>& fn, const std::atomic<bool>& abandon) override {
    return Queue.RunAndWait(fn, abandon, nullptr);
  }
  void ProcessMessages() override { Queue.RunPending(); }
  std::string LongTimeString() override { return TimeText; }
  bool ShellOpen(const std::string& path) override {
    Opened.push_back(path);
    return ShellOpenResult;
  }
  void ShowHelp(const std::string& section) override {
    ++HelpShown;
    HelpSections.push_back(section);
  }
  void CloseHelp() override { ++HelpClosed; }
  void Beep() override { ++Beeps; }
  std::vector<std::string> SerialDevices() override { return SerialDeviceList; }
  std::optional<std::string> GetEnv(const std::string& name) override {
    auto it = Env.find(name);
    if (it == Env.end()) return std::nullopt;
    return it->second;
  }

  // Moves the clock on by ms, ticking every enabled timer as it comes due.
  void Advance(long long ms) {
    const long long end = Now + ms;
    for (;;) {
      Entry* next = nullptr;
      for (Entry& e : Timers)
        if (e.Timer->Enabled() && e.Due <= end && (!next || e.Due < next->Due)) next = &e;
      if (!next) break;
      Now = std::max(Now, next->Due);
      next->Due = Now + std::max(1, next->Timer->Interval());
      next->Timer->Fire();
    }
    Now = std::max(Now, end);
  }

  // Ticks one timer once, whatever the clock says.
  static void Tick(TTimer& timer) { timer.Fire(); }

  // Waits (in real time, for work from other threads) until pred holds,
  // processing handed-over work meanwhile. False on time-out.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 2000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      ProcessMessages();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TMainThreadQueue Queue;

 private:
  struct Entry {
    TTimer* Timer;
    long long Due;
  };
  std::vector<Entry> Timers;

  void Restart(TTimer& timer) {
    for (Entry& e : Timers)
      if (e.Timer == &timer) e.Due = Now + timer.Interval();
  }
};
