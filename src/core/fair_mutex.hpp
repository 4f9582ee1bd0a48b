#pragma once
// A mutex that hands itself to its waiters in the order they came.
//
// std::mutex lets the thread that just unlocked take it straight back, as it
// is already running while the waiter still has to wake up. A holder that
// works in a loop of short turns (a long read in slices) then keeps it for
// its whole loop, and a short job that came in between waits behind all of
// it. Here every lock takes a ticket and waits for its turn.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kv {

class FairMutex {
 public:
  FairMutex() = default;
  FairMutex(const FairMutex&) = delete;
  FairMutex& operator=(const FairMutex&) = delete;

  void lock();
  void unlock();

  // How many lock calls wait for their turn behind the holder.
  std::uint64_t queued();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace kv
