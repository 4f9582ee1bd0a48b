/*
 * Checks the order in which the command thread works and how it stops. Promises hold setup or a
 * job at a chosen point, so the outcomes do not depend on timing. Setup runs first, then the
 * when_ready callbacks, then the pushed jobs in their order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "src/runtime/command_thread.hpp"

namespace kv {
namespace {

TEST(CommandThreadTest, EarlyCommandsWaitForSetupThenRunInOrder) {
  std::promise<void> release_setup;
  std::shared_future<void> setup_may_end = release_setup.get_future().share();
  std::mutex m;
  std::vector<std::string> order;
  auto note = [&](const std::string& s) {
    std::lock_guard lock(m);
    order.push_back(s);
  };
  std::promise<void> all_done;

  CommandThread thread;
  thread.start([&] {
    setup_may_end.wait();
    note("setup");
  });
  thread.push([&] { note("a"); });
  // Registered after "a" was pushed, yet it runs before it.
  thread.when_ready([&] { note("qor"); });
  thread.push([&] { note("b"); });
  thread.push([&] { all_done.set_value(); });
  // Setup is still held by the promise, so this cannot be true by chance.
  EXPECT_FALSE(thread.ready());
  release_setup.set_value();
  all_done.get_future().wait();
  EXPECT_TRUE(thread.ready());
  EXPECT_EQ(order, (std::vector<std::string>{"setup", "qor", "a", "b"}));

  // Once ready, when_ready runs at once on the caller.
  bool ran = false;
  thread.when_ready([&] { ran = true; });
  EXPECT_TRUE(ran);
  thread.stop();
}

TEST(CommandThreadTest, StopDropsQueuedJobs) {
  CommandThread thread;
  std::promise<void> started;
  std::promise<void> finish;
  std::shared_future<void> may_finish = finish.get_future().share();
  std::atomic<int> ran{0};
  thread.start([] {});
  thread.push([&] {
    started.set_value();
    may_finish.wait();
    ++ran;
  });
  thread.push([&] { ++ran; });
  // Without this wait, stop could drop the first job as well and the count would be 0.
  started.get_future().wait();
  // Stopping waits for the running job, so it needs its own thread while this one releases that
  // job.
  std::thread stopper([&] { thread.stop(); });
  // when_ready stops running jobs once stopping has begun.
  for (bool runs = true; runs; std::this_thread::yield()) {
    // Set back to true if the callback ran, so the loop ends only once stopping has begun;
    // releasing the job earlier could let the second one run.
    runs = false;
    thread.when_ready([&] { runs = true; });
  }
  finish.set_value();
  stopper.join();
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace kv
