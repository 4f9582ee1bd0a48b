/*
 * Checks that a notice carries the icon and category belonging to a known id, and that a miscased
 * or empty id yields none.
 */
#include <gtest/gtest.h>

#include "src/achievements/unlock.hpp"

namespace kv {
namespace {

TEST(AchievementNotice, ForKnownIdsOnly) {
  auto notice = achievement_notice_for_id("five_live");
  ASSERT_TRUE(notice);
  EXPECT_EQ(to_json(*notice).dump(), R"({"id":"five_live","icon":"🚀","category":"milestone"})");
  EXPECT_FALSE(achievement_notice_for_id("Five_live"));
  EXPECT_FALSE(achievement_notice_for_id(""));
}

}  // namespace
}  // namespace kv
