// A window timer: the controller owns its state, the platform makes it tick.
#pragma once

#include <functional>

class TTimer {
 public:
  // Called by the platform each time the interval elapses while enabled.
  std::function<void()> OnTimer;
  // Set by the platform so it can follow changes of Enabled and Interval.
  std::function<void(TTimer&)> OnChanged;

  TTimer(int interval, bool enabled) : FInterval(interval), FEnabled(enabled) {}

  bool Enabled() const { return FEnabled; }
  int Interval() const { return FInterval; }
  void SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    if (OnChanged) OnChanged(*this);
  }
  void SetInterval(int value) {
    if (value == FInterval) return;
    FInterval = value;
    if (OnChanged) OnChanged(*this);
  }
  void Fire() {
    if (FEnabled && OnTimer) OnTimer();
  }

 private:
  int FInterval;
  bool FEnabled;
};
