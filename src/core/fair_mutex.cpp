#include "src/core/fair_mutex.hpp"

namespace kv {

void FairMutex::lock() {
  std::unique_lock<std::mutex> guard(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_.wait(guard, [&] { return serving_ == ticket; });
}

void FairMutex::unlock() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ++serving_;
  }
  // Every waiter checks whether the turn is its own; there are only ever a
  // few.
  turn_.notify_all();
}

std::uint64_t FairMutex::queued() {
  std::lock_guard<std::mutex> guard(mutex_);
  return next_ticket_ > serving_ ? next_ticket_ - serving_ - 1 : 0;
}

}  // namespace kv
