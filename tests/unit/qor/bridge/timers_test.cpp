#include "src/qor/bridge/timers.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace kv::qor {
namespace {

TEST(ManualTimers, FireInTheOrderTheyFallDue) {
  ManualTimers timers;
  std::vector<std::string> fired;
  timers.after(std::chrono::seconds(60), [&] { fired.push_back("b"); });
  timers.after(std::chrono::seconds(10), [&] { fired.push_back("a"); });
  timers.advance(std::chrono::seconds(59));
  EXPECT_EQ(fired, std::vector<std::string>{"a"});
  // A timer set while firing counts from the moment it was due.
  timers.after(std::chrono::seconds(1), [&] { fired.push_back("c"); });
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(timers.pending(), 0u);
}

TEST(SystemTimers, FireOnTheirOwnThread) {
  SystemTimers timers;
  std::promise<void> fired;
  timers.after(std::chrono::seconds(0), [&] { fired.set_value(); });
  fired.get_future().wait();
}

// A loop waiting a day must not hold the exit: stop() wakes the thread at
// once, and nothing set before or after it fires.
TEST(SystemTimers, StopEndsAWaitOfADayAndDropsWhatIsPending) {
  auto owned = std::make_shared<int>(0);
  SystemTimers timers;
  bool fired = false;
  timers.after(std::chrono::seconds(86400), [&fired, owned] { fired = true; });
  timers.stop();
  timers.after(std::chrono::seconds(0), [&fired] { fired = true; });
  EXPECT_FALSE(fired);
  // The dropped timer's closure is gone, and what it held with it.
  EXPECT_EQ(owned.use_count(), 1);
}

}  // namespace
}  // namespace kv::qor
