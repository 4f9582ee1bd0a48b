/*
 * Checks how finished work is turned into achievement statistics. AchievementTally collects
 * weighted minutes per day through add_done_day, gives them back through remove_done_day, and
 * finish joins the sums with counts supplied by the caller. current_streak_days and
 * best_day_minutes are also tested on their own with hand-made days. Streaks depend on today's
 * date, so those tests fix the time zone and the clock before they ask for one.
 */
#include <gtest/gtest.h>

#include "src/achievements/stats.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// Critical minutes count double and important ones one and a half times. The 14th gets 120 + 150 =
// 270 and the 13th 30 + 40 = 70, so the total is 340 and the best day 270.
TEST(AchievementTally, WeighsValuesByDayAndTakesTheCountsAsGiven) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 12));
  AchievementTally tally;
  tally.add_done_day("critical", 60, "2026-12-14");    // 120 minutes
  tally.add_done_day("normal", 30, "2026-12-13");      // 30
  tally.add_done_day("important", 100, "2026-12-14");  // 150, back on an earlier day
  tally.add_done_day("urgent", 40, "2026-12-13");      // weighs like normal: 40
  // The done count comes from this argument and not from the calls above: four tasks were added,
  // yet st.done is 5.
  AchievementStats st = tally.finish({5, 2, 3, 3, 1, 7});
  EXPECT_EQ(st.done, 5);
  EXPECT_EQ(st.critical, 2);
  EXPECT_EQ(st.important_or_critical, 3);
  EXPECT_DOUBLE_EQ(st.total_minutes, 340.0);
  EXPECT_DOUBLE_EQ(st.best_day, 270.0);
  EXPECT_EQ(st.streak, 2);
  EXPECT_EQ(st.live_projects, 3);
  EXPECT_EQ(st.core_projects, 1);
  EXPECT_EQ(st.reports, 7);
}

// Taking a task back leaves the figures as if it had never been added; a day
// whose last task goes is no longer a done day.
TEST(AchievementTally, TakesBackWhatItAdded) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 12));
  AchievementTally tally;
  tally.add_done_day("critical", 60, "2026-12-14");
  tally.add_done_day("normal", 30, "2026-12-13");
  tally.add_done_day("important", 100, "2026-12-13");
  // Nothing was added on the 12th, so there is nothing to take back and the call reports false.
  // The sums checked below show that it changed nothing.
  EXPECT_FALSE(tally.remove_done_day("normal", 30, "2026-12-12"));
  ASSERT_TRUE(tally.remove_done_day("critical", 60, "2026-12-14"));
  // finish does not close the tally: tasks are removed and finish is called again further down.
  // What remains here is 30 + 150 = 180, all on the 13th.
  AchievementStats st = tally.finish({});
  EXPECT_EQ(st.total_minutes, 180.0);
  EXPECT_EQ(st.best_day, 180.0);
  EXPECT_EQ(st.streak, 1);  // yesterday only: today has no task left
  ASSERT_TRUE(tally.remove_done_day("normal", 30, "2026-12-13"));
  ASSERT_TRUE(tally.remove_done_day("important", 100, "2026-12-13"));
  st = tally.finish({});
  // Compared exactly, without a tolerance: adding and removing must leave no rounding remainder
  // behind.
  EXPECT_EQ(st.total_minutes, 0.0);
  EXPECT_EQ(st.streak, 0);
  EXPECT_TRUE(tally.sums_exact());
}

struct StreakCase {
  const char* label;
  const char* tz;
  int y, mo, d, h, mi, s;  // the local clock
  std::vector<std::string> days;
  std::int64_t streak;
};

TEST(CurrentStreak, CountsCalendarDaysBackFromTodayOrYesterday) {
  // The DST cases rule out stepping back by 24 hours. From 00:30 on 30 March 2026 in Berlin, that
  // would land at 23:30 on the 28th and skip the 29th; from 23:30 on 25 October it would land at
  // 00:30 on the same day.
  const StreakCase cases[] = {
      {"today, yesterday, day before", "UTC", 2026, 12, 14, 12, 0, 0,
       {"2026-12-14", "2026-12-13", "2026-12-12"}, 3},
      {"yesterday and day before", "UTC", 2026, 12, 14, 12, 0, 0,
       {"2026-12-13", "2026-12-12"}, 2},
      {"today only", "UTC", 2026, 12, 14, 12, 0, 0, {"2026-12-14"}, 1},
      {"day before yesterday only", "UTC", 2026, 12, 14, 12, 0, 0, {"2026-12-12"}, 0},
      {"gap breaks", "UTC", 2026, 12, 14, 12, 0, 0, {"2026-12-14", "2026-12-12"}, 1},
      {"future day ignored", "UTC", 2026, 12, 14, 12, 0, 0, {"2026-12-15", "2026-12-13"}, 1},
      {"none", "UTC", 2026, 12, 14, 12, 0, 0, {}, 0},
      {"across month and leap day", "UTC", 2028, 3, 1, 12, 0, 0,
       {"2028-03-01", "2028-02-29", "2028-02-28"}, 3},
      {"across new year", "UTC", 2027, 1, 1, 12, 0, 0,
       {"2027-01-01", "2026-12-31", "2026-12-30"}, 3},
      // Midnight: the last second of a day and the first of the next.
      {"23:59:59 with today", "Europe/Berlin", 2026, 12, 14, 23, 59, 59,
       {"2026-12-14", "2026-12-13"}, 2},
      {"00:00:00 next day, nothing yet", "Europe/Berlin", 2026, 12, 15, 0, 0, 0,
       {"2026-12-14", "2026-12-13"}, 2},
      {"a whole day missed", "Europe/Berlin", 2026, 12, 16, 0, 0, 0,
       {"2026-12-14", "2026-12-13"}, 0},
      // DST: the 23-hour and the 25-hour day are each one day.
      {"after the spring change", "Europe/Berlin", 2026, 3, 30, 0, 30, 0,
       {"2026-03-30", "2026-03-29", "2026-03-28"}, 3},
      {"spring change day itself", "Europe/Berlin", 2026, 3, 29, 23, 30, 0,
       {"2026-03-29", "2026-03-28"}, 2},
      {"autumn change day, late", "Europe/Berlin", 2026, 10, 25, 23, 30, 0,
       {"2026-10-25", "2026-10-24", "2026-10-23"}, 3},
      {"after the autumn change, nothing yet", "Europe/Berlin", 2026, 10, 26, 0, 30, 0,
       {"2026-10-25", "2026-10-24"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The zone is set before local_time is called, because the case gives wall-clock figures that
    // mean a definite moment only within a zone.
    test::ScopedTimeZone tz(c.tz);
    test::ScopedClock clock(test::local_time(c.y, c.mo, c.d, c.h, c.mi, c.s));
    // The days go in as a set, so their order in a case carries no meaning.
    std::unordered_set<std::string> days(c.days.begin(), c.days.end());
    EXPECT_EQ(current_streak_days(days), c.streak);
  }
}

// The result starts from zero, so no days at all, or a single day with NaN minutes, both give 0. A
// NaN beside real totals does not displace the largest one.
TEST(BestDay, LargestTotalAtLeastZeroIgnoringNaN) {
  EXPECT_DOUBLE_EQ(best_day_minutes({}), 0.0);
  EXPECT_DOUBLE_EQ(best_day_minutes({{"a", {12.5, 1}}, {"b", {480.0, 2}}, {"c", {std::nan(""), 1}}}), 480.0);
  EXPECT_DOUBLE_EQ(best_day_minutes({{"a", {std::nan(""), 1}}}), 0.0);
}

}  // namespace
}  // namespace kv
