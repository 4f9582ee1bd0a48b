#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "src/commands/achievements/achievement_stats.hpp"
#include "src/commands/tasks/store/done_task_figures.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/db/read_indexes.hpp"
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

// The statistics worked out the plain way, from every row of the tables in
// the order of their ids, as the rules state them.
AchievementStats stats_from_every_row(test::TaskStore& s) {
  AchievementStats st;
  std::unordered_map<std::string, double> day_minutes;
  db::Statement stmt =
      s.conn().prepare("SELECT status, value, score, completed_at FROM tasks ORDER BY id");
  stmt.bind({});
  while (stmt.step()) {
    db::Row row = stmt.row();
    if (row.text(0) != "done") continue;
    const std::string value = row.text(1);
    ++st.done;
    if (value == "critical") ++st.critical;
    if (value == "important" || value == "critical") ++st.important_or_critical;
    if (row.is_null(3)) continue;
    const double weight = value == "critical" ? 2.0 : value == "important" ? 1.5 : 1.0;
    const double minutes = static_cast<double>(row.integer(2)) * weight;
    day_minutes[row.text(3).substr(0, 10)] += minutes;
    st.total_minutes += minutes;
  }
  std::unordered_set<std::string> days;
  for (const auto& [day, minutes] : day_minutes) {
    days.insert(day);
    st.best_day = std::max(st.best_day, minutes);
  }
  st.streak = current_streak_days(days);
  st.live_projects = db::query_row_no_args(s.conn(), "SELECT COUNT(*) FROM projects WHERE status = 'live'");
  st.core_projects = db::query_row_no_args(s.conn(), "SELECT COUNT(*) FROM projects WHERE is_core = 1");
  st.reports = db::query_row_no_args(s.conn(), "SELECT COUNT(*) FROM analysis_reports");
  return st;
}

void expect_same(const AchievementStats& got, const AchievementStats& want) {
  EXPECT_EQ(got.done, want.done);
  EXPECT_EQ(got.critical, want.critical);
  EXPECT_EQ(got.important_or_critical, want.important_or_critical);
  EXPECT_EQ(got.live_projects, want.live_projects);
  EXPECT_EQ(got.core_projects, want.core_projects);
  EXPECT_EQ(got.reports, want.reports);
  EXPECT_EQ(got.streak, want.streak);
  // Exactly equal, not nearly: the order the rows come in must not matter.
  EXPECT_EQ(got.total_minutes, want.total_minutes);
  EXPECT_EQ(got.best_day, want.best_day);
}

// A completion time on one of the last days (so streaks form), far back,
// ahead, or a short text.
std::string random_completion(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  if (pick(20) == 0) return "2026-1" + std::to_string(pick(3));
  char day[40];
  const int back = pick(2) == 0 ? pick(6) - 1 : pick(900);
  std::time_t t = std::chrono::system_clock::to_time_t(test::local_time(2026, 12, 14, 12)) - back * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return day;
}

// 400 tasks in seven projects: mostly done, some open, a few done without a
// completion time.
void fill_random_store(test::TaskStore& s, std::mt19937& rng) {
  const char* const values[] = {"normal", "important", "critical"};
  const char* const statuses[] = {"active", "live", "archived"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::string> projects = {s.default_project()};
  for (int p = 0; p < 6; ++p)
    projects.push_back(s.add_project("p" + std::to_string(p), "P", "📁", statuses[pick(3)], p == 0));
  for (int r = 0; r < pick(4); ++r) s.add_report("today", "2026-12-1" + std::to_string(r));
  for (int i = 0; i < 400; ++i) {
    const std::string& project = projects[static_cast<size_t>(pick(7))];
    const char* value = values[pick(3)];
    const std::int64_t score = 1 + pick(500);
    const int kind = pick(20);
    if (kind == 0)
      s.add_pending(project, score);
    else if (kind == 1)
      s.add_done_without_completion(project, value, score);
    else
      s.add_done(project, value, score, random_completion(rng));
  }
}

// Runs `check` on a random store for each seed, on a fixed clock.
template <typename Check>
void on_random_stores(std::initializer_list<unsigned> seeds, Check check) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 12));
  for (unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    test::TaskStore s;
    fill_random_store(s, rng);
    check(s, rng);
  }
}

// The statements read indexes made at start-up when they are there; on random
// stores they give what reading every row gives, with the indexes and without.
TEST(AchievementStats, EqualThePlainReadingOfEveryRowOnRandomStores) {
  on_random_stores({1u, 2u, 3u, 4u, 5u}, [](test::TaskStore& s, std::mt19937&) {
    const AchievementStats want = stats_from_every_row(s);
    ASSERT_GT(want.done, 300);
    expect_same(read_achievement_stats(s.conn()), want);
    const auto project_totals = done_totals_by_project(s.conn());
    db::create_read_indexes(s.conn());
    db::create_read_indexes(s.conn());  // made once, whatever the number of starts
    expect_same(read_achievement_stats(s.conn()), want);
    // The project totals, now read from an index in its own order.
    EXPECT_EQ(done_totals_by_project(s.conn()), project_totals);
  });
}

// Marking tasks done and open again, one at a time, carries the kept figures
// across each change; they then give exactly what reading every row gives,
// on random stores. Any other write makes the next read a full pass.
TEST(AchievementStats, KeptAcrossSingleTaskChangesEqualThePlainReading) {
  on_random_stores({11u, 12u, 13u, 14u, 15u}, [](test::TaskStore& s, std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    db::create_read_indexes(s.conn());
    const std::vector<std::string> ids = db::collect_text_rows(s.conn(), "SELECT id FROM tasks");
    read_achievement_stats(s.conn());
    ASSERT_TRUE(done_task_figures_kept(s.conn()));
    for (int step = 0; step < 300; ++step) {
      const std::string& id = ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))];
      const std::string when = random_completion(rng);
      const int kind = pick(12);
      if (kind < 10) {
        change_task_keeping_figures(s.conn(), id, [&] {
          if (kind < 6)
            mark_task_done(s.conn(), id, when);
          else
            mark_task_pending(s.conn(), id, when);
        });
        ASSERT_TRUE(done_task_figures_kept(s.conn())) << "step " << step;
      } else {
        s.conn().execute("UPDATE tasks SET score = score + 7 WHERE id = ?1", {id});
        ASSERT_FALSE(done_task_figures_kept(s.conn())) << "step " << step;
      }
      expect_same(read_achievement_stats(s.conn()), stats_from_every_row(s));
      ASSERT_TRUE(done_task_figures_kept(s.conn()));
    }
  });
}

// Figures too large to add up exactly are never kept: every read is then a
// full pass, as it was without them.
TEST(AchievementStats, FiguresTooLargeForExactSumsAreNotKept) {
  test::TaskStore s;
  const std::string task = s.add_done(s.default_project(), "critical", std::int64_t{1} << 52, "2026-12-13");
  EXPECT_EQ(read_achievement_stats(s.conn()).total_minutes, 0x1p53);
  EXPECT_FALSE(done_task_figures_kept(s.conn()));
  change_task_keeping_figures(s.conn(), task, [&] { mark_task_pending(s.conn(), task, "x"); });
  EXPECT_EQ(read_achievement_stats(s.conn()).done, 0);
}

TEST(ReadIndexes, AreMadeUnderTheirNameAndLeaveTheRows) {
  test::TaskStore s;
  s.add_done(s.default_project(), "critical", 5, "2026-12-13T09:00:00+00:00");
  db::create_read_indexes(s.conn());
  EXPECT_EQ(db::query_row_no_args(s.conn(),
                                  "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                  "('idx_tasks_done_figures', 'idx_tasks_done_totals')"),
            2);
  EXPECT_EQ(db::query_row_no_args(s.conn(), "SELECT COUNT(*) FROM tasks"), 1);
}

}  // namespace
}  // namespace kv
