// Work handed from other threads to the main thread, each item run
// synchronously: the posting thread waits until the main thread has run it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TMainThreadQueue {
 public:
  // Any thread but the main one. Calls wake() once the item is queued so the
  // main thread knows to call RunPending(); waits until the item ran. Returns
  // false, without the item running, when abandon became true first.
  bool RunAndWait(const std::function<void()>& fn, const std::atomic<bool>& abandon, const std::function<void()>& wake);

  // Main thread: run everything queued so far. Returns the number run.
  int RunPending();

  bool HasPending();

 private:
  struct Item {
    std::function<void()> Fn;
    bool Taken = false;
    bool Done = false;
    bool Abandoned = false;
  };
  std::mutex FMutex;
  std::condition_variable FDone;
  std::deque<std::shared_ptr<Item>> FItems;
};
