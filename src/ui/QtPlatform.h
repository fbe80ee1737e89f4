// The machine's services for the core, on Qt: QTimer for the timers, queued
// calls for the hand-over from the serial event thread.
#pragma once

#include <QObject>
#include <functional>
#include <map>

#include "app/MainThreadQueue.h"
#include "base/TPlatform.h"

class QTimer;

class QtPlatform : public QObject, public TPlatform {
  Q_OBJECT
 public:
  QtPlatform();
  ~QtPlatform() override;

  // Run after every event the platform delivers to the core (timer ticks,
  // handed-over work), so the window shows the new state.
  std::function<void()> AfterEvent;

  // The manual's first page (app/ProgramDirectory.h finds it); help opens it
  // in the desktop's browser.
  std::string ManualPath;

  // True while the program is asked to end and has not begun its last board
  // reset: blocking waits then end early, so the ending is not held up.
  std::function<bool()> CutWaits;
  // Pending events are being run from inside a blocking step.
  bool InsideStep() const { return FNestedEvents > 0; }

  void AttachTimer(TTimer& timer) override;
  void DetachTimer(TTimer& timer) override;
  void Delay(int ms) override;
  bool Synchronize(const std::function<void()>& fn, const std::atomic<bool>& abandon) override;
  void ProcessMessages() override;
  std::string LongTimeString() override;
  bool ShellOpen(const std::string& path) override;
  void ShowHelp(const std::string& helpFile) override;
  void CloseHelp() override;
  void Beep() override;

 private:
  void RunQueued();
  void Follow(TTimer& timer);

  TMainThreadQueue FQueue;
  int FNestedEvents = 0;
  std::map<TTimer*, QTimer*> FTimers;
};
