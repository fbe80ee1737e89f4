// The few services of the machine that the core needs: timers, blocking
// waits, the hand-over of work from other threads to the main thread, the
// clock, starting programs and help. Qt implements it for the program, a
// manual clock implements it for the tests.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TTimer;

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // Start following a timer: tick it while it is enabled.
  virtual void AttachTimer(TTimer& timer) = 0;
  virtual void DetachTimer(TTimer& timer) = 0;

  // Block the main thread for ms milliseconds (events are not processed).
  virtual void Delay(int ms) = 0;

  // From another thread: run fn on the main thread and wait until it has run.
  // Returns false without running fn when abandon becomes true before the
  // main thread took it up, so a closing port never waits for a busy main
  // thread.
  virtual bool Synchronize(const std::function<void()>& fn, const std::atomic<bool>& abandon) = 0;

  // On the main thread: handle pending events (queued work, window events).
  virtual void ProcessMessages() = 0;

  // The local time in the system's long time format.
  virtual std::string LongTimeString() = 0;

  // Start an external program; true when it was started.
  virtual bool ShellOpen(const std::string& path) = 0;

  // Open the user manual at a section (app/HelpSections.h); "" is its first
  // page. The manual opens in the desktop's browser, so there is no help
  // window to close.
  virtual void ShowHelp(const std::string& section) = 0;
  virtual void CloseHelp() = 0;
  virtual void Beep() = 0;

  // The serial devices present, in the order port numbers 1 to 9 name them
  // (see serial/PortMap.h). Tests give a list of their own.
  virtual std::vector<std::string> SerialDevices();
  // An environment variable (QUENZIL_COM<n>); nullopt when unset.
  virtual std::optional<std::string> GetEnv(const std::string& name);
};
