#include <gtest/gtest.h>

#include "src/commands/achievements/achievement_stats.hpp"
#include "tests/support/task_store.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

TEST(AchievementStats, FreshStoreCountsNothing) {
  test::TaskStore s;
  AchievementStats st = read_achievement_stats(s.conn());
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

  AchievementStats st = read_achievement_stats(s.conn());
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
  EXPECT_EQ(read_achievement_stats(s.conn()).reports, 1);
}

TEST(AchievementStats, MissingTableFailsTheComputation) {
  test::TaskStore s;
  s.conn().execute_batch("DROP TABLE analysis_reports");
  EXPECT_THROW(read_achievement_stats(s.conn()), db::SqliteError);
}

TEST(CurrentStreak, ComesFromCompletionDatesInTheStore) {
  test::ScopedTimeZone tz("Europe/Berlin");
  test::ScopedClock clock(test::local_time(2026, 3, 30, 0, 30));
  test::TaskStore s;
  auto p = s.default_project();
  s.add_done(p, "normal", 10, "2026-03-28T22:00:00+01:00");
  s.add_done(p, "normal", 10, "2026-03-29T23:30:00+02:00");
  s.add_done(p, "normal", 10, "2026-03-30T00:10:00+02:00");
  EXPECT_EQ(read_achievement_stats(s.conn()).streak, 3);
}

}  // namespace
}  // namespace kv
