#include "app/MainThreadQueue.h"

#include <chrono>

bool TMainThreadQueue::RunAndWait(const std::function<void()>& fn, const std::atomic<bool>& abandon,
                                  const std::function<void()>& wake) {
  auto item = std::make_shared<Item>();
  item->Fn = fn;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FItems.push_back(item);
  }
  if (wake) wake();
  std::unique_lock<std::mutex> lock(FMutex);
  // Poll abandon in short steps: the closing side sets it without notifying us.
  while (!item->Done) {
    if (!item->Taken && abandon.load()) {
      item->Abandoned = true;
      return false;
    }
    FDone.wait_for(lock, std::chrono::milliseconds(10));
  }
  return true;
}

int TMainThreadQueue::RunPending() {
  int count = 0;
  for (;;) {
    std::shared_ptr<Item> item;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FItems.empty()) break;
      item = FItems.front();
      FItems.pop_front();
      if (item->Abandoned) continue;
      item->Taken = true;
    }
    item->Fn();
    ++count;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      item->Done = true;
    }
    FDone.notify_all();
  }
  return count;
}

bool TMainThreadQueue::HasPending() {
  std::lock_guard<std::mutex> lock(FMutex);
  return !FItems.empty();
}
