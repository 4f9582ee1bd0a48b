/*
 * Exercises how one process claims a name and how later starts reach it. The first acquire becomes
 * Primary and listens; a second acquire of the same name comes back as Forwarded with no instance,
 * and its arguments and folder arrive in the listener's callback. The tests also cover retaking a
 * name after release and deriving distinct names from distinct data folders.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/linux/shell/single_instance.hpp"

namespace kv::shell {
namespace {

// The process id and the test's name keep parallel runs and neighbouring tests from claiming each
// other's name.
std::string unique_name() {
  return "test-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(SingleInstanceTest, SecondStartHandsOverItsArgumentsAndWorkingFolder) {
  const std::string name = unique_name();
  SingleInstance::Role role{};
  auto first = SingleInstance::acquire(name, {{"kelvarion"}, "/"}, role);
  ASSERT_EQ(role, SingleInstance::Role::Primary);

  std::mutex m;
  std::condition_variable cv;
  std::vector<SecondStart> seen;
  first->listen([&](SecondStart s) {
    std::lock_guard lock(m);
    seen.push_back(std::move(s));
    cv.notify_all();
  });

  SecondStart second{{"/usr/bin/kelvarion", "kelvarion://x?tt=1", "é ü"}, "/tmp/work"};
  auto none = SingleInstance::acquire(name, second, role);
  EXPECT_EQ(role, SingleInstance::Role::Forwarded);
  EXPECT_EQ(none, nullptr);

  std::unique_lock lock(m);
  // The predicate covers a callback that ran before this wait began, and five seconds bound a lost
  // one. The lock is held again afterwards, so `seen` can be read.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].args, second.args);
  EXPECT_EQ(seen[0].cwd, "/tmp/work");
}

TEST(SingleInstanceTest, ReleasedNameCanBeTakenAgain) {
  const std::string name = unique_name();
  SingleInstance::Role role{};
  auto first = SingleInstance::acquire(name, {}, role);
  ASSERT_EQ(role, SingleInstance::Role::Primary);
  first->listen([](SecondStart) {});
  // Called while `first` is still alive, so it is release() that frees the name and not the
  // destructor.
  first->release();
  auto again = SingleInstance::acquire(name, {}, role);
  EXPECT_EQ(role, SingleInstance::Role::Primary);
  EXPECT_NE(again, nullptr);
}

TEST(SingleInstanceTest, NamesDifferByDataFolder) {
  EXPECT_EQ(instance_name_for("/home/a/.local/share/Kelvarion"),
            instance_name_for("/home/a/.local/share/Kelvarion"));
  EXPECT_NE(instance_name_for("/home/a/.local/share/Kelvarion"),
            instance_name_for("/tmp/other/Kelvarion"));
}

}  // namespace
}  // namespace kv::shell
