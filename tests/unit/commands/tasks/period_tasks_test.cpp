/*
 * Checks which done tasks query_period_tasks returns for a period and in what order. A period
 * covers whole calendar days of the current zone, compared with the date at the start of
 * completed_at as it was written, so the stored offset plays no part. Results run from the latest
 * completion text to the earliest, with ties by ascending id. Most tests fix the zone and then the
 * clock before they build a store; the random test compares the query with a plain pass over the
 * done tasks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "src/commands/tasks/store/task_store.hpp"
#include "src/period/calendar.hpp"
#include "src/period/period.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/task_store.hpp"

namespace kv {
namespace {

std::vector<std::string> ids_of(const std::vector<Task>& tasks) {
  std::vector<std::string> ids;
  for (const auto& t : tasks) ids.push_back(t.id);
  return ids;
}

using Ids = std::vector<std::string>;

TEST(QueryPeriodTasks, WeekOf53WeeksAcrossNewYearIncludesBothEnds) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2027, 1, 1, 9));  // Friday of 2026-W53
  test::TaskStore s;
  auto p = s.default_project();
  s.add_done(p, "normal", 1, "2026-12-27T23:59:59+00:00", "sun_before");
  s.add_done(p, "normal", 1, "2026-12-28T00:00:00+00:00", "monday");
  s.add_done(p, "normal", 1, "2026-12-31T10:00:00+08:00", "new_years_eve");
  // Two days after the fixed clock: the week runs to its last day, not up to now. Week 53
  // therefore spans 2026-12-28 to 2027-01-03, and the next row, at midnight on the 4th, falls out.
  s.add_done(p, "normal", 1, "2027-01-03T23:59:59+01:00", "sunday");
  s.add_done(p, "normal", 1, "2027-01-04T00:00:00+01:00", "next_monday");
  s.add_done(p, "normal", 1, "2026-12-21T00:00:00+00:00", "prev_monday");

  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Week)),
            (Ids{"sunday", "new_years_eve", "monday"}));
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::LastWeek)),
            (Ids{"sun_before", "prev_monday"}));
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Today)), Ids{});
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Yesterday)),
            Ids{"new_years_eve"});
}

TEST(QueryPeriodTasks, LastWeekAfterTheSpringChangeIsTheWholePreviousWeek) {
  test::ScopedTimeZone tz("Europe/Berlin");
  // Summer time began on Sunday the 29th, a day of 23 hours. Going back 7 x 24 hours from here
  // lands at 23:30 on Sunday the 22nd, in W12, so last week has to be found by calendar days.
  test::ScopedClock clock(test::local_time(2026, 3, 30, 0, 30));  // Monday, 2026-W14
  test::TaskStore s;
  auto p = s.default_project();
  s.add_done(p, "normal", 1, "2026-03-22T23:30:00+01:00", "w12_sunday");
  s.add_done(p, "normal", 1, "2026-03-23T00:00:00+01:00", "w13_monday");
  s.add_done(p, "normal", 1, "2026-03-29T03:30:00+02:00", "w13_sunday");
  s.add_done(p, "normal", 1, "2026-03-30T00:10:00+02:00", "w14_monday");

  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::LastWeek)),
            (Ids{"w13_sunday", "w13_monday"}));
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Week)), Ids{"w14_monday"});
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Yesterday)), Ids{"w13_sunday"});
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Today)), Ids{"w14_monday"});
}

TEST(QueryPeriodTasks, DayFollowsTheDateWrittenAtCompletion) {
  test::ScopedTimeZone tz("Asia/Shanghai");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 7));
  test::TaskStore s;
  auto p = s.default_project();
  // Written elsewhere with another offset: never converted to the current one.
  s.add_done(p, "normal", 1, "2026-12-14T23:30:00-05:00", "late_elsewhere");
  s.add_done(p, "normal", 1, "2026-12-13T23:59:59+08:00", "last_second");
  s.add_done(p, "normal", 1, "2026-12-14T00:00:00+08:00", "first_second");

  // In Shanghai late_elsewhere would be 12:30 on the 15th, yet its text says the 14th, so it
  // counts as today. It also sorts first, by that text.
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Today)),
            (Ids{"late_elsewhere", "first_second"}));
  EXPECT_EQ(ids_of(query_period_tasks(s.conn(), AnalysisPeriod::Yesterday)), Ids{"last_second"});
}

TEST(QueryPeriodTasks, OrderFieldsAndSkippedRows) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 18));
  test::TaskStore s;
  auto a = s.add_project("pa", "Alpha", "🅰️");
  s.add_done(a, "important", 30, "2026-12-14T09:00:00+00:00", "b");
  s.add_done(a, "critical", 10, "2026-12-14T09:00:00+00:00", "a");  // same time: by id
  s.add_done(a, "normal", 5, "2026-12-14T10:00:00+00:00", "c");
  s.add_pending(a, 50);
  s.add_done_without_completion(a, "normal", 50);
  s.add_done(a, "normal", 50, "2026-12", "short");
  // The tenth byte is the first half of a two-byte character, so no date can be cut off there; the
  // row is skipped like the short and the empty one, without an error.
  s.add_done(a, "normal", 50, "2026-12-1\xC3\xA9T00:00:00+00:00", "split_char");
  s.add_done(a, "normal", 50, "", "empty");

  auto tasks = query_period_tasks(s.conn(), AnalysisPeriod::Today);
  ASSERT_EQ(ids_of(tasks), (Ids{"c", "a", "b"}));
  EXPECT_EQ(tasks[1].project_name, "Alpha");
  EXPECT_EQ(tasks[1].project_icon, "🅰️");
  EXPECT_EQ(tasks[1].name, "task a");
  // The value scales the score: critical doubles 10 to 20, and important below makes 30 into 45.
  EXPECT_DOUBLE_EQ(tasks[1].actual_score, 20.0);
  EXPECT_DOUBLE_EQ(tasks[2].actual_score, 45.0);
  EXPECT_EQ(tasks[2].completed_at, "2026-12-14T09:00:00+00:00");
  EXPECT_EQ(to_json(tasks[0]).dump(),
            R"({"id":"c","projectId":"pa","name":"task c","description":"","value":"normal",)"
            R"("score":5,"status":"done","createdAt":"2020-01-01T00:00:00+00:00",)"
            R"("updatedAt":"2020-01-01T00:00:00+00:00","completedAt":"2026-12-14T10:00:00+00:00",)"
            R"("actualScore":5.0,"projectName":"Alpha","projectIcon":"🅰️"})");
}

TEST(QueryPeriodTasks, AnUnreadableValueFailsWhereverTheRowLies) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 18));
  test::TaskStore s;
  s.add_done(s.default_project(), "normal", 5, "2026-12-14T10:00:00+00:00");
  // Lets SQLite take a value that the table's CHECK would refuse.
  s.conn().execute_batch("PRAGMA ignore_check_constraints = ON");
  s.add_done(s.default_project(), "urgent", 5, "2020-01-01T10:00:00+00:00");
  // The odd row is from 2020 and lies in neither period, but one unreadable value in a done task
  // must fail the query for any period, not just for those that would show it.
  for (auto p : {AnalysisPeriod::Today, AnalysisPeriod::LastWeek})
    EXPECT_THROW(query_period_tasks(s.conn(), p), db::SqliteError);
}

TEST(QueryPeriodTasks, AnUnreadableValueBesideEachReadableOneFailsToo) {
  test::ScopedTimeZone tz("UTC");
  test::ScopedClock clock(test::local_time(2026, 12, 14, 18));
  // Below, between and above the three texts, and a number.
  for (std::string odd : {"Normal", "high", "low", "urgent", "7"}) {
    // In byte order the readable texts are critical, important, normal: Normal and 7 come before
    // them, high and low between, urgent after. A check that just compared the two ends would miss
    // high and low. Each gets a new store so that no earlier odd row can cause the failure.
    test::TaskStore s;
    s.add_done(s.default_project(), "normal", 5, "2026-12-14T10:00:00+00:00");
    s.conn().execute_batch("PRAGMA ignore_check_constraints = ON");
    std::string id = s.add_done(s.default_project(), "normal", 5, "2019-01-01T10:00:00+00:00");
    if (odd == "7")
      s.conn().execute("UPDATE tasks SET value = 7 WHERE id = ?1", {id});
    else
      s.conn().execute("UPDATE tasks SET value = ?2 WHERE id = ?1", {id, odd});
    EXPECT_THROW(query_period_tasks(s.conn(), AnalysisPeriod::Week), db::SqliteError) << odd;
  }
}

// Every period of random stores, read through the completion index, gives
// exactly the rows and order of the pass over every done task.
TEST(QueryPeriodTasks, RandomStoresGiveWhatThePassOverEveryDoneTaskGives) {
  // Texts that are too short, end exactly at the day or go on with something other than a time.
  // "2026-12-1:" sorts after "2026-12-19" because ':' follows '9', which an index range over text
  // must cope with.
  const std::vector<std::string> odd_texts = {
      "",  "2026-12", "2026-12-1", "2026-12-14", "2026-12-14\xC3\xA9", "2026-12-1\xC3\xA9x",
      "2026-12-2", "2026-12-20Z", "2026-12-1:", "2026-13-01T00:00:00+00:00", "\xF4\x8F\xBF\xBF"};
  const char* zones[] = {"UTC", "Asia/Shanghai", "America/New_York"};
  const char* offsets[] = {"+00:00", "+08:00", "-05:00", "+14:00", "-12:00"};
  const char* values[] = {"normal", "important", "critical"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::minstd_rand rng(seed);
    // Seeds 1 to 6 pair each of the three zones with both clocks: Shanghai, for one, gets seed 1
    // with the new year and seed 4 with June.
    test::ScopedTimeZone tz(zones[seed % 3]);
    // Around a year's end and in the middle of one.
    test::ScopedClock clock(seed % 2 ? test::local_time(2027, 1, 1, 9) : test::local_time(2026, 6, 17, 23, 30));
    test::TaskStore s;
    Date today = local_today();
    for (int i = 0; i < 400; ++i) {
      std::string completed;
      if (rng() % 8 == 0) {
        completed = odd_texts[rng() % odd_texts.size()];
      } else {
        char time[32];
        std::snprintf(time, sizeof time, "T%02u:%02u:%02u%s", unsigned(rng() % 24), unsigned(rng() % 60), unsigned(rng() % 60),
                      offsets[rng() % 5]);
        // Gives days from 20 before today to 9 after, enough for last week's Monday, at most 13
        // days back, and for the coming days of this week.
        completed = format_day(add_days(today, static_cast<int>(rng() % 30) - 20)) + time;
      }
      s.add_done(s.default_project(), values[rng() % 3], 1 + rng() % 90, completed);
      if (rng() % 5 == 0) s.add_pending(s.default_project(), 10);
    }
    for (auto period : {AnalysisPeriod::Today, AnalysisPeriod::Yesterday, AnalysisPeriod::Week,
                        AnalysisPeriod::LastWeek}) {
      Ids every_row;
      std::optional<DayRange> days = period_days(period);
      // The slow but plain answer: read the done tasks in the query's order and let
      // completed_within judge each one, with no date range in the SQL.
      db::Statement stmt = s.conn().prepare(
          "SELECT t.id, t.completed_at FROM tasks t JOIN projects p ON p.id = t.project_id\n"
          "WHERE t.status = 'done' AND t.completed_at IS NOT NULL\n"
          "ORDER BY t.completed_at DESC, t.id ASC");
      stmt.bind({});
      while (stmt.step())
        if (completed_within(days, stmt.row().text(1))) every_row.push_back(stmt.row().text(0));
      EXPECT_EQ(ids_of(query_period_tasks(s.conn(), period)), every_row)
          << "seed " << seed << ", " << period_text(period);
    }
  }
}

TEST(QueryPeriodTasks, DatabaseErrorsReachTheCaller) {
  test::ScopedTimeZone tz("UTC");
  test::TaskStore s;
  s.conn().execute_batch("DROP TABLE tasks");
  // A missing table must show as an exception; an empty list would look like a week without work.
  EXPECT_THROW(query_period_tasks(s.conn(), AnalysisPeriod::Week), db::SqliteError);
}

}  // namespace
}  // namespace kv
