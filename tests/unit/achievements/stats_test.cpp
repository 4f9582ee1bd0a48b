#include <gtest/gtest.h>

#include "src/achievements/stats.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/task_store.hpp"

namespace kv {
namespace {

TEST(AchievementStats, FreshStoreCountsNothing) {
  test::TaskStore s;
  AchievementStats st = compute_achievement_stats(s.conn());
  EXPECT_EQ(st.done, 0);
  EXPECT_EQ(st.critical, 0);
  EXPECT_EQ(st.important_or_critical, 0);
  EXPECT_EQ(st.live_projects, 0);
  EXPECT_EQ(st.core_projects, 0);
  EXPECT_EQ(st.reports, 0);
  EXPECT_EQ(st.streak, 0);
  EXPECT_DOUBLE_EQ(st.total_minutes, 0.0);
  EXPECT_DOUBLE_EQ(st.best_day, 0.0);
}

TEST(AchievementStats, CountsWeightsAndDays) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 12));
  test::TaskStore s;
  auto p = s.default_project();
  s.add_project("live1", "Live", "🚀", "live");
  s.add_project("arch", "Was live", "📦", "archived");
  s.add_project("core", "Core", "⭐", "active", 1);
  // One day: 100 × 1.5 + 60 × 2 = 270.
  s.add_done(p, "important", 100, "2026-12-10T09:00:00+00:00");
  s.add_done(p, "critical", 60, "2026-12-10T18:00:00+00:00");
  s.add_done(p, "normal", 30, "2026-12-13T09:00:00+00:00");
  // Counts as done, adds no minutes.
  s.add_done_without_completion(p, "critical", 500);
  // A short completion text is a day of its own; a future day adds minutes
  // but no streak.
  s.add_done(p, "normal", 400, "2026-12");
  s.add_done(p, "normal", 20, "2026-12-15T08:00:00+00:00");
  s.add_pending(p, 1000);
  s.add_report("today", "2026-12-13");
  s.add_report("week", "2026-W50");
  s.conn().execute(
      "INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES "
      "(?1, '2026-12-13', 'logs/x/2026-12-13.md', '2026-12-13T00:00:00+00:00')",
      {p});

  AchievementStats st = compute_achievement_stats(s.conn());
  EXPECT_EQ(st.done, 6);
  EXPECT_EQ(st.critical, 2);
  EXPECT_EQ(st.important_or_critical, 3);
  EXPECT_EQ(st.live_projects, 1);
  EXPECT_EQ(st.core_projects, 1);
  EXPECT_EQ(st.reports, 2);  // project reviews are not counted
  EXPECT_DOUBLE_EQ(st.total_minutes, 270.0 + 30.0 + 400.0 + 20.0);
  EXPECT_DOUBLE_EQ(st.best_day, 400.0);  // the short text's "day"
  EXPECT_EQ(st.streak, 1);               // yesterday only; today has none yet
}

TEST(AchievementStats, ReviewOfTheSamePeriodCountsOnce) {
  test::TaskStore s;
  s.conn().execute(
      "INSERT INTO analysis_reports (type, period_key, content, created_at) "
      "VALUES ('today', '2026-12-14', 'a', 'x') "
      "ON CONFLICT(type, period_key) DO UPDATE SET content = 'b'");
  s.conn().execute(
      "INSERT INTO analysis_reports (type, period_key, content, created_at) "
      "VALUES ('today', '2026-12-14', 'a', 'x') "
      "ON CONFLICT(type, period_key) DO UPDATE SET content = 'b'");
  EXPECT_EQ(compute_achievement_stats(s.conn()).reports, 1);
}

TEST(AchievementStats, MissingTableFailsTheComputation) {
  test::TaskStore s;
  s.conn().execute_batch("DROP TABLE analysis_reports");
  EXPECT_THROW(compute_achievement_stats(s.conn()), db::SqliteError);
}

struct StreakCase {
  const char* label;
  const char* tz;
  int y, mo, d, h, mi, s;  // the local clock
  std::vector<std::string> days;
  std::int64_t streak;
};

TEST(CurrentStreak, CountsCalendarDaysBackFromTodayOrYesterday) {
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
    test::ScopedTimeZone tz(c.tz);
    test::ScopedClock clock(test::local_time(c.y, c.mo, c.d, c.h, c.mi, c.s));
    std::unordered_set<std::string> days(c.days.begin(), c.days.end());
    EXPECT_EQ(current_streak_days(days), c.streak);
  }
}

TEST(CurrentStreak, ComesFromCompletionDatesInTheStore) {
  test::ScopedTimeZone tz("Europe/Berlin");
  test::ScopedClock clock(test::local_time(2026, 3, 30, 0, 30));
  test::TaskStore s;
  auto p = s.default_project();
  s.add_done(p, "normal", 10, "2026-03-28T22:00:00+01:00");
  s.add_done(p, "normal", 10, "2026-03-29T23:30:00+02:00");
  s.add_done(p, "normal", 10, "2026-03-30T00:10:00+02:00");
  EXPECT_EQ(compute_achievement_stats(s.conn()).streak, 3);
}

TEST(BestDay, LargestTotalAtLeastZeroIgnoringNaN) {
  EXPECT_DOUBLE_EQ(best_day_minutes({}), 0.0);
  EXPECT_DOUBLE_EQ(best_day_minutes({{"a", 12.5}, {"b", 480.0}, {"c", std::nan("")}}), 480.0);
  EXPECT_DOUBLE_EQ(best_day_minutes({{"a", std::nan("")}}), 0.0);
}

}  // namespace
}  // namespace kv
