/*
 * Two clocks behind one interface, each keeping its closures in a multimap ordered by due time.
 * Both take the first entry out and release the mutex before calling it, so a closure may call
 * after() again to repeat itself.
 */
#include "src/qor/bridge/timers.hpp"

namespace kv::qor {

// `thread_` is the last member declared, so the mutex, the map and the flag exist before run()
// uses them.
SystemTimers::SystemTimers() : thread_([this] { run(); }) {}

void SystemTimers::after(std::chrono::seconds delay, std::function<void()> fire) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    due_.emplace(std::chrono::steady_clock::now() + delay, std::move(fire));
  }
  wake_.notify_all();
}

void SystemTimers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Dropped outside the lock: a timer's closure may own what it refers to.
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(due_);
  }
}

void SystemTimers::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      // A wake-up proves nothing by itself: the loop checks the stop flag and the earliest timer
      // again, which a new after() may have changed.
      wake_.wait(lock);
      continue;
    }
    auto first = due_.begin();
    if (std::chrono::steady_clock::now() < first->first) {
      wake_.wait_until(lock, first->first);
      continue;
    }
    std::function<void()> fire = std::move(first->second);
    due_.erase(first);
    lock.unlock();
    fire();
    lock.lock();
  }
}

void ManualTimers::after(std::chrono::seconds delay, std::function<void()> fire) {
  std::lock_guard lock(mutex_);
  due_.emplace(now_ + delay, std::move(fire));
}

void ManualTimers::advance(std::chrono::seconds by) {
  std::unique_lock lock(mutex_);
  const std::chrono::seconds until = now_ + by;
  while (!due_.empty() && due_.begin()->first <= until) {
    auto first = due_.begin();
    // The clock stands at the timer's own due time while it fires. With a 10 s timer that re-arms
    // itself, advance(25 s) from 0 fires at 10 and 20, leaves 30 pending and ends at 25.
    now_ = first->first;
    std::function<void()> fire = std::move(first->second);
    due_.erase(first);
    lock.unlock();
    fire();
    lock.lock();
  }
  now_ = until;
}

size_t ManualTimers::pending() const {
  std::lock_guard lock(mutex_);
  return due_.size();
}

}  // namespace kv::qor
