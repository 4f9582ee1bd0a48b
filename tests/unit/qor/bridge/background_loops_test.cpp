#include "src/qor/bridge/background_loops.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kv::qor {
namespace {

// Jobs run where they are posted, so a pass is over when advance() returns.
void run_here(std::function<void()> job) { job(); }

TEST(BackgroundLoops, APassRunsAfterEachFullPeriodAndTheFirstWaitsOneToo) {
  ManualTimers timers;
  int passes = 0;
  start_loop(timers, kCloudBackupPeriod, run_here, [&] { ++passes; });
  timers.advance(std::chrono::seconds(86399));
  EXPECT_EQ(passes, 0);
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(passes, 1);
  timers.advance(std::chrono::seconds(86400 * 2));
  EXPECT_EQ(passes, 3);
}

TEST(BackgroundLoops, AFailedPassDoesNotEndTheLoop) {
  ManualTimers timers;
  int passes = 0;
  start_loop(timers, kWebdavCheckPeriod, run_here, [&] {
    ++passes;
    throw std::runtime_error("WebDAV server gone");
  });
  timers.advance(std::chrono::seconds(180));
  EXPECT_EQ(passes, 3);
}

// The next wait starts when the pass is over: a pass still queued on a busy
// pool is not joined by a second one.
TEST(BackgroundLoops, PassesOfOneLoopNeverOverlap) {
  ManualTimers timers;
  std::vector<std::function<void()>> queued;
  int passes = 0;
  start_loop(timers, kWebdavCheckPeriod, [&](std::function<void()> job) { queued.push_back(std::move(job)); },
             [&] { ++passes; });
  timers.advance(std::chrono::seconds(600));
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(timers.pending(), 0u);
  queued[0]();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(timers.pending(), 1u);
}

}  // namespace
}  // namespace kv::qor
