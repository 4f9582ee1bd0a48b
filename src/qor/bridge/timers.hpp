#pragma once
// The clock the background loops sleep on. The program's timers run on one
// thread of their own, so a loop waiting a day holds no worker of the pool,
// and stop() at exit wakes that thread at once; tests put in timers they
// move by hand.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kv::qor {

class Timers {
 public:
  virtual ~Timers() = default;
  // Calls `fire` once `delay` has passed, on the timers' thread. Once the
  // timers are stopped, nothing fires and new timers are dropped.
  virtual void after(std::chrono::seconds delay, std::function<void()> fire) = 0;
};

class SystemTimers final : public Timers {
 public:
  SystemTimers();
  ~SystemTimers() override { stop(); }
  SystemTimers(const SystemTimers&) = delete;
  SystemTimers& operator=(const SystemTimers&) = delete;

  void after(std::chrono::seconds delay, std::function<void()> fire) override;
  // Drops every pending timer and ends the thread; returns once it has.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
  bool stopping_ = false;
  std::thread thread_;
};

// Timers that fire only when the test moves them on.
class ManualTimers final : public Timers {
 public:
  void after(std::chrono::seconds delay, std::function<void()> fire) override;
  // Moves the clock on by `by`, firing each timer that falls due, in order.
  void advance(std::chrono::seconds by);
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::chrono::seconds now_{0};
  std::multimap<std::chrono::seconds, std::function<void()>> due_;
};

}  // namespace kv::qor
