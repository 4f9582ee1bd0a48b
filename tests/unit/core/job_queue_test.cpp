#include "src/core/job_queue.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

// Jobs run in arrival order; closing drops those still queued, lets the
// running one finish, ends serve() and turns later jobs away.
TEST(JobQueue, ServesInOrderUntilClosed) {
  JobQueue queue;
  std::vector<std::string> order;
  std::promise<void> started;
  std::promise<void> finish;
  queue.push([&] { order.push_back("a"); });
  queue.push([&] {
    started.set_value();
    finish.get_future().wait();
    order.push_back("b");
  });
  queue.push([&] { order.push_back("dropped"); });
  std::thread server([&] { queue.serve(); });
  started.get_future().wait();
  queue.close();
  queue.push([&] { order.push_back("late"); });
  finish.set_value();
  server.join();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace kv
