#include "src/core/fair_mutex.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

void wait_for_queued(FairMutex& mutex, std::uint64_t count) {
  while (mutex.queued() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A holder that unlocks and at once locks again, as a read in slices does,
// comes in after the threads that were waiting meanwhile, and they come in
// in the order they asked.
TEST(FairMutex, WaitersComeInInTheOrderTheyAskedBeforeTheHolderAgain) {
  FairMutex mutex;
  std::vector<std::string> order;  // under the mutex
  auto waiter = [&](const char* name) {
    return std::thread([&, name] {
      mutex.lock();
      order.push_back(name);
      mutex.unlock();
    });
  };
  mutex.lock();
  std::thread first = waiter("first");
  wait_for_queued(mutex, 1);
  std::thread second = waiter("second");
  wait_for_queued(mutex, 2);
  mutex.unlock();
  mutex.lock();
  order.push_back("holder again");
  mutex.unlock();
  first.join();
  second.join();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "holder again"}));
  EXPECT_EQ(mutex.queued(), 0u);
}

}  // namespace
}  // namespace kv
