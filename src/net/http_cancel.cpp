/*
 * Cancelling sets a lasting flag, then wakes registered waits so they see it.
 */
#include "src/net/http_cancel.hpp"

namespace kv::http {

void Cancellation::cancel() {
  cancelled_.store(true);
  std::lock_guard<std::mutex> lock(mutex_);
  // Wakers run under the lock and must not add or remove any.
  for (auto& [id, wake] : wakers_) wake();
}

int Cancellation::add_waker(Waker waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = next_id_++;
  wakers_.emplace(id, std::move(waker));
  return id;
}

void Cancellation::remove_waker(int id) {
  // Waits out a running cancel(), so the caller can then free what its waker uses.
  std::lock_guard<std::mutex> lock(mutex_);
  wakers_.erase(id);
}

Cancellation& exit_cancellation() {
  static Cancellation group;
  return group;
}

void cancel_all_requests() { exit_cancellation().cancel(); }

}  // namespace kv::http
