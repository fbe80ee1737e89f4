/*
 * Runs timers, handed-over work and signals on one thread around poll(). RunUntil repeats
 * WaitAndDispatch, which sleeps until the eventfd, the signal pipe or a timeout ends the wait,
 * then runs queued work, interrupts and due timers in that order. Another thread's Synchronize
 * queues its work and writes the eventfd. The signal handler touches only file-level atomics and
 * the pipe; HandleInterrupts turns them into callbacks on the loop's thread. Until CatchInterrupts
 * has run, the pipe's descriptors are -1 and the loop polls the eventfd alone.
 */
#include "cli/PollPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "base/TTimer.h"

namespace {

int gSignalPipe[2] = {-1, -1};
std::atomic<int> gInterrupts{0};
std::atomic<bool> gTerminated{false};

// Runs in signal context, so it keeps to atomics and write(). The count changes before the byte is
// written: a loop woken by the byte finds the new count.
void OnSignal(int signal) {
  const int saved = errno;
  if (signal == SIGTERM) gTerminated = true;
  gInterrupts.fetch_add(1);
  const char byte = 1;
  if (write(gSignalPipe[1], &byte, 1) < 0) {
    // A full pipe already wakes the loop.
  }
  // write() may have changed errno, which the interrupted code may be about to read.
  errno = saved;
}

}  // namespace

bool PollPlatform::Terminated() { return gTerminated; }

bool PollPlatform::Interrupted() { return gInterrupts.load() > 0; }

void PollPlatform::CatchInterrupts() {
  if (gSignalPipe[0] >= 0) return;
  // The pipe exists before the handlers do, so OnSignal has a descriptor to write to. Non-blocking
  // matters at both ends: the handler cannot hang on a full pipe, and the draining read ends when
  // the pipe is empty.
  if (pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  // The flags stay zero, without SA_RESTART, so a blocked write returns EINTR and its caller can
  // look at Interrupted().
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

PollPlatform::PollPlatform() : FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PollPlatform::~PollPlatform() {
  // The callbacks capture this and must not outlive it. The timers still attached are dereferenced
  // here, so a timer has to be detached before it is destroyed.
  for (Entry& e : FTimers) e.Timer->OnChanged = nullptr;
  if (FWakeFd >= 0) close(FWakeFd);
}

void PollPlatform::AttachTimer(TTimer& timer) {
  FTimers.push_back({&timer, Clock::now() + std::chrono::milliseconds(timer.Interval())});
  // A reported change restarts the wait from now with the current interval. The entry is looked up
  // by its timer because the vector may move its entries.
  timer.OnChanged = [this](TTimer& t) {
    for (Entry& e : FTimers)
      if (e.Timer == &t) e.Due = Clock::now() + std::chrono::milliseconds(t.Interval());
  };
}

void PollPlatform::DetachTimer(TTimer& timer) {
  timer.OnChanged = nullptr;
  FTimers.erase(std::remove_if(FTimers.begin(), FTimers.end(), [&](const Entry& e) { return e.Timer == &timer; }),
                FTimers.end());
}

void PollPlatform::Delay(int ms) {
  // The main thread blocks as the window's does, but a second Ctrl+C still
  // ends the program at once.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // A signal can end poll() early, so the time left is worked out again on each turn.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd{gSignalPipe[0], POLLIN, 0};
    if (poll(&fd, gSignalPipe[0] >= 0 ? 1 : 0, static_cast<int>(left)) > 0) HandleInterrupts();
  }
  // Timers do not tick during a blocking wait; their next tick moves on.
  const auto now = Clock::now();
  for (Entry& e : FTimers) e.Due = std::max(e.Due, now);
}

bool PollPlatform::Synchronize(const std::function<void()>& fn, const std::atomic<bool>& abandon) {
  // Each item is looked at on its own: the queue may run several in a row.
  const auto item = [this, &fn] {
    fn();
    if (AfterEvent) AfterEvent();
  };
  return FQueue.RunAndWait(item, abandon, [this] {
    // An eventfd takes eight-byte writes and adds them up, so several wake-ups may be cleared by
    // one read.
    const uint64_t one = 1;
    if (write(FWakeFd, &one, sizeof one) < 0) {
      // A saturated counter wakes the loop anyway.
    }
  });
}

void PollPlatform::ProcessMessages() { FQueue.RunPending(); }

std::string PollPlatform::LongTimeString() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

bool PollPlatform::ShellOpen(const std::string&) { return false; }

std::optional<std::string> PollPlatform::GetEnv(const std::string& name) {
  auto it = EnvOverride.find(name);
  if (it != EnvOverride.end()) return it->second;
  return TPlatform::GetEnv(name);
}

// Gives -1 when no timer is enabled, which poll() takes as no time limit, and 0 for an overdue
// one. Part milliseconds are cut off: with 0.4 ms left the loop polls without sleeping until the
// timer is due.
int PollPlatform::MsToNextTimer() const {
  int best = -1;
  const auto now = Clock::now();
  for (const Entry& e : FTimers) {
    if (!e.Timer->Enabled()) continue;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.Due - now).count();
    const int wait = static_cast<int>(std::max<long long>(0, ms));
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

void PollPlatform::FireDueTimers() {
  // A tick may attach, detach or change timers: look again after each.
  for (bool fired = true; fired;) {
    fired = false;
    const auto now = Clock::now();
    for (Entry& e : FTimers) {
      if (!e.Timer->Enabled() || e.Due > now) continue;
      // Set before Fire, which may detach this timer or grow the vector and leave e dangling; the
      // break below is there for the same reason. Counting from now drops missed ticks: a 100 ms
      // timer that is 350 ms late fires once. The minimum of 1 ms keeps a zero interval from being
      // due again at the same instant.
      e.Due = now + std::chrono::milliseconds(std::max(1, e.Timer->Interval()));
      e.Timer->Fire();
      if (AfterEvent) AfterEvent();
      fired = true;
      break;
    }
  }
}

void PollPlatform::HandleInterrupts() {
  char drain[64];
  while (gSignalPipe[0] >= 0 && read(gSignalPipe[0], drain, sizeof drain) > 0) {
  }
  // Read after the pipe is drained: a signal arriving in between leaves its byte behind and wakes
  // the next poll. Two signals before one pass take the count from 0 to 2, so only OnHardStop is
  // called.
  const int seen = gInterrupts.load();
  if (seen == FInterruptsSeen) return;
  FInterruptsSeen = seen;
  if (seen >= 2) {
    if (OnHardStop) OnHardStop();
  } else if (OnInterrupt) {
    OnInterrupt();
  }
}

void PollPlatform::WaitAndDispatch(int timeoutMs) {
  pollfd fds[2] = {{FWakeFd, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
  const int n = poll(fds, gSignalPipe[0] >= 0 ? 2 : 1, timeoutMs);
  // The counter is cleared before the queue runs, so work handed over later makes the descriptor
  // readable again. After a timeout or EINTR this is skipped, but the three steps below still run.
  if (n > 0 && (fds[0].revents & POLLIN)) {
    uint64_t count = 0;
    if (read(FWakeFd, &count, sizeof count) < 0) {
      // Nothing to drain.
    }
  }
  ProcessMessages();
  HandleInterrupts();
  FireDueTimers();
}

bool PollPlatform::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // The nearer limit wins: a timer due in 40 ms with 100 ms left gives a wait of 40. done() is
    // tested again before the deadline, so a condition met by the last dispatch still counts.
    int wait = MsToNextTimer();
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
    }
    WaitAndDispatch(wait);
  }
  return true;
}
