#pragma once
// Ends requests that are in flight, and refuses new ones, once the program
// is shutting down: a request waiting for a slow server must never hold the
// exit up. Tests use groups of their own.
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace kv::http {

class Cancellation {
 public:
  // Cancels every request of the group, now and from now on.
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

  // A running request registers how to wake its wait; cancel() calls it.
  using Waker = std::function<void()>;
  int add_waker(Waker waker);
  void remove_waker(int id);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  int next_id_ = 0;
  std::unordered_map<int, Waker> wakers_;
};

// The group every client belongs to unless given another.
Cancellation& exit_cancellation();

// For the exit hook: ends all requests of the exit group.
void cancel_all_requests();

}  // namespace kv::http
