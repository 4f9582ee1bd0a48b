/*
 * Checks what get_analysis answers for today, yesterday, week and last_week: which completed tasks
 * fall inside, how their scores add up per project and which stored report comes along. A test
 * sets the clock if it needs another day, writes rows through the store, then uses view for a
 * reply that should succeed or call for one that may fail. The time zone and clock are fixed
 * because the period bounds follow local time. Expected totals weigh each score by the task's
 * value: normal counts once, important one and a half times, critical twice.
 */
#include <gtest/gtest.h>

#include "src/commands/analysis/analysis.hpp"
#include "src/commands/analysis/analysis_routes.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "tests/support/routed_store.hpp"
#include "tests/support/task_store.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// get_analysis as the page calls it, through the router, on a store whose
// rows the test writes through a second connection to the same file.
struct GetAnalysisTest : ::testing::Test, test::RoutedStore {
  // Members are built in this order, so UTC is in force before local_time works out the starting
  // moment. That moment is noon on Monday, 2026-12-14, in ISO week 2026-W51, and tests that set no
  // clock of their own pick their dates around it.
  test::ScopedTimeZone tz{"UTC"};
  test::ScopedClock clock{test::local_time(2026, 12, 14, 12)};
  test::TaskStore store;

  // RoutedStore is a base and is built before store, so the database can be opened only in the
  // body, once store exists to give its folder.
  GetAnalysisTest() : RoutedStore({bind_analysis_commands}) { open_store(store.dir() / "done.db"); }

  // Returns the raw Reply, so a test can look at its kind, error and text. The base is named in
  // full because this one-argument call hides the base's two-argument one.
  Reply call(const Json& args) { return RoutedStore::call("get_analysis", args); }

  Json view(const char* period) { return ok("get_analysis", {{"period", period}}); }
};

// Keeps the order of the reply, so comparing the result with a list checks the sorting, latest
// completion first, as well as the choice of tasks.
std::vector<std::string> task_ids(const Json& view) {
  std::vector<std::string> ids;
  for (const auto& t : view["tasks"]) ids.push_back(t["id"]);
  return ids;
}

using Ids = std::vector<std::string>;

// ISO weeks start on Monday, and 2020 has 53 of them. Week 2020-W53 runs from Monday, 2020-12-28,
// to Sunday, 2021-01-03, so its last three days lie in calendar year 2021 but keep the key's year
// 2020.
TEST_F(GetAnalysisTest, PeriodsAroundMidnightOnAnIsoWeekAndYearEdge) {
  struct Case {
    const char* period;
    const char* key;
    Ids ids;
    double total;
  };
  auto p = store.default_project();
  // The rows sit on the first or last second of a day, so a bound that is off by one second, or
  // open at the wrong end, moves a task into the wrong period.
  store.add_done(p, "normal", 10, "2021-01-04T00:00:00+00:00", "mon_first_second");
  store.add_done(p, "important", 20, "2021-01-03T23:59:59+00:00", "sun_last_second");
  store.add_done(p, "critical", 30, "2020-12-31T12:00:00+00:00", "new_years_eve");
  store.add_done(p, "normal", 40, "2020-12-28T00:00:00+00:00", "w53_monday");
  store.add_done(p, "normal", 50, "2020-12-27T23:59:59+00:00", "w52_sunday");

  // One second after midnight of Monday, 2021-01-04, and just before it.
  clock.clock().set(test::local_time(2021, 1, 4, 0, 0, 1));
  // For last_week the total is 20 * 1.5 + 30 * 2 + 40 = 130. The Sunday task counts in it although
  // its date is in January.
  const Case after[] = {
      {"today", "2021-01-04", {"mon_first_second"}, 10},
      {"yesterday", "2021-01-03", {"sun_last_second"}, 30},
      {"week", "2021-W01", {"mon_first_second"}, 10},
      {"last_week", "2020-W53", {"sun_last_second", "new_years_eve", "w53_monday"}, 130},
  };
  for (const auto& c : after) {
    SCOPED_TRACE(std::string("after midnight: ") + c.period);
    Json v = view(c.period);
    EXPECT_EQ(v["periodKey"], c.key);
    EXPECT_EQ(task_ids(v), c.ids);
    EXPECT_DOUBLE_EQ(v["totalScore"].get<double>(), c.total);
    EXPECT_EQ(v["taskCount"], c.ids.size());
  }
  // Two seconds earlier it is still Sunday, so each period steps back: W53 is now the current week
  // and W52 the last one. The Monday task lies in the future here and must not show up.
  clock.clock().set(test::local_time(2021, 1, 3, 23, 59, 59));
  const Case before[] = {
      {"today", "2021-01-03", {"sun_last_second"}, 30},
      {"yesterday", "2021-01-02", {}, 0},
      {"week", "2020-W53", {"sun_last_second", "new_years_eve", "w53_monday"}, 130},
      {"last_week", "2020-W52", {"w52_sunday"}, 50},
  };
  for (const auto& c : before) {
    SCOPED_TRACE(std::string("before midnight: ") + c.period);
    Json v = view(c.period);
    EXPECT_EQ(v["periodKey"], c.key);
    EXPECT_EQ(task_ids(v), c.ids);
    EXPECT_DOUBLE_EQ(v["totalScore"].get<double>(), c.total);
  }
}

TEST_F(GetAnalysisTest, WeekAcrossTheAutumnChange) {
  // Replaces the fixture's UTC for this test, and must come before local_time, which is meant to
  // give a Berlin time. Clocks there go back from 03:00 to 02:00 on Sunday, 2026-10-25.
  test::ScopedTimeZone berlin("Europe/Berlin");
  clock.clock().set(test::local_time(2026, 10, 26, 0, 30));  // Monday, 2026-W44
  auto p = store.default_project();
  store.add_done(p, "normal", 10, "2026-10-19T00:00:00+02:00");
  // The same wall time, 02:30, happens twice that night. The offsets +02:00 and +01:00 tell the
  // two rows apart, and both belong to Sunday.
  store.add_done(p, "normal", 20, "2026-10-25T02:30:00+02:00");
  store.add_done(p, "normal", 30, "2026-10-25T02:30:00+01:00");
  store.add_done(p, "normal", 40, "2026-10-26T00:10:00+01:00");
  Json last = view("last_week");
  EXPECT_EQ(last["periodKey"], "2026-W43");
  // 10 + 20 + 30: the week starts at Monday 00:00 in summer time and ends at the next Monday 00:00
  // in winter time, so it is 169 hours long. Adding seven times 24 hours to its start would end it
  // an hour early.
  EXPECT_DOUBLE_EQ(last["totalScore"].get<double>(), 60);
  EXPECT_DOUBLE_EQ(view("yesterday")["totalScore"].get<double>(), 50);
  EXPECT_DOUBLE_EQ(view("week")["totalScore"].get<double>(), 40);
}

TEST_F(GetAnalysisTest, ProjectsByScoreTiesKeepTheLatestCompletionFirst) {
  auto a = store.add_project("pa", "Alpha", "🅰️");
  auto b = store.add_project("pb", "Beta", "🅱️");
  auto c = store.add_project("pc", "Gamma", "🌀");
  // Alpha reaches 10 + 10 + 20 * 1.5 = 50 and Beta 25 * 2 = 50, a tie. Beta's task at 11:00 is
  // later than Alpha's last one at 10:00, which puts Beta first. Gamma leads with 60 despite the
  // oldest completion.
  store.add_done(a, "normal", 10, "2026-12-14T08:00:00+00:00");
  store.add_done(a, "normal", 10, "2026-12-14T09:00:00+00:00");
  store.add_done(a, "important", 20, "2026-12-14T10:00:00+00:00");
  store.add_done(b, "critical", 25, "2026-12-14T11:00:00+00:00");
  store.add_done(c, "normal", 60, "2026-12-14T07:00:00+00:00");
  Json v = view("today");
  ASSERT_EQ(v["byProject"].size(), 3u);
  // Comparing the dumped text also fixes the key order and the score's form as a real number,
  // 60.0.
  EXPECT_EQ(v["byProject"][0].dump(),
            R"({"projectId":"pc","projectName":"Gamma","projectIcon":"🌀","taskCount":1,"score":60.0})");
  EXPECT_EQ(v["byProject"][1]["projectId"], "pb");  // 50, completed last
  EXPECT_EQ(v["byProject"][2]["projectId"], "pa");  // 50
  EXPECT_EQ(v["byProject"][2]["taskCount"], 3);
  EXPECT_DOUBLE_EQ(v["totalScore"].get<double>(), 160);
  EXPECT_EQ(v["taskCount"], 5);
}

TEST_F(GetAnalysisTest, WeightedTotalsOfOneProject) {
  auto p = store.default_project();
  store.add_done(p, "normal", 60, "2026-12-14T08:00:00+00:00");
  store.add_done(p, "important", 30, "2026-12-14T09:00:00+00:00");
  store.add_done(p, "critical", 10, "2026-12-14T10:00:00+00:00");
  Json v = view("today");
  ASSERT_EQ(v["byProject"].size(), 1u);
  EXPECT_EQ(v["byProject"][0]["taskCount"], 3);
  // 60 + 30 * 1.5 + 10 * 2 = 125, where the plain sum would be 100.
  EXPECT_DOUBLE_EQ(v["byProject"][0]["score"].get<double>(), 125);
  EXPECT_DOUBLE_EQ(v["totalScore"].get<double>(), 125);
  EXPECT_EQ(v["byProject"][0]["projectName"], "默认项目");
  EXPECT_EQ(v["tasks"][0]["projectIcon"], "📁");
}

TEST_F(GetAnalysisTest, EmptyPeriodStillCarriesItsReport) {
  // Neither row has a completion time, one being pending and the other done without one, so
  // neither can be placed in a period.
  store.add_pending(store.default_project(), 30);
  store.add_done_without_completion(store.default_project(), "normal", 30);
  store.add_report("week", "2026-W51", "# Week\nfine");
  EXPECT_EQ(view("week").dump(),
            R"({"periodKey":"2026-W51","tasks":[],"totalScore":0.0,"taskCount":0,"byProject":[],)"
            R"("report":{"periodKey":"2026-W51","content":"# Week\nfine",)"
            R"("createdAt":"2026-01-01T00:00:00+00:00"}})");
  // The previous week is 2026-W50, for which no report was stored, so the key stays in the reply
  // with null.
  EXPECT_TRUE(view("last_week")["report"].is_null());
}

TEST_F(GetAnalysisTest, ReportsAreFoundByTypeAndTheCurrentKey) {
  // Each row matches the request in one part only. The first has type today but yesterday's date,
  // so it fits neither today nor yesterday; the second has today's date under type week.
  store.add_report("today", "2026-12-13", "stale today");
  store.add_report("week", "2026-12-14", "same key, other type");
  EXPECT_TRUE(view("today")["report"].is_null());
  EXPECT_TRUE(view("yesterday")["report"].is_null());

  AnalysisReport stored = store_period_report(store.conn(), AnalysisPeriod::Today, today_key(),
                                              "today's review");
  EXPECT_EQ(view("today")["report"], to_json(stored));
  // A second review of the same day replaces content and time.
  clock.clock().advance(std::chrono::minutes(5));
  store_period_report(store.conn(), AnalysisPeriod::Today, today_key(), "second");
  EXPECT_EQ(view("today")["report"]["content"], "second");
  EXPECT_EQ(view("today")["report"]["createdAt"], "2026-12-14T12:05:00+00:00");

  // Next day, after the start-up roll-over turned it into yesterday's review.
  clock.clock().advance(std::chrono::hours(24));
  // Only the type changes; the key stays 2026-12-14, which is the key of yesterday now that the
  // clock reads 2026-12-15.
  store.conn().execute(
      "UPDATE analysis_reports SET type = 'yesterday' WHERE type = 'today' AND period_key = "
      "'2026-12-14'");
  EXPECT_TRUE(view("today")["report"].is_null());
  EXPECT_EQ(view("yesterday")["report"]["content"], "second");
}

// The reply goes out as text, with no tree of the task list built first; it
// is what the tree would write in ASCII alone, key order and numbers included.
TEST_F(GetAnalysisTest, TheReplyTextIsTheTreeWrittenInAscii) {
  auto p = store.add_project("pa", "项目 \"A\"", "🅰️");
  // 08:00 at +08:00 is midnight UTC, the very start of the day, so this task still counts for
  // today and comes after the 09:00 one.
  store.add_done(p, "important", 15, "2026-12-14T08:00:00+08:00");
  store.add_done(store.default_project(), "normal", 30, "2026-12-14T09:00:00+00:00");
  store.add_report("today", "2026-12-14", "# 今天\n\tok");
  // today has tasks and a report, week has tasks but no report, and last_week has neither, so
  // filled, null and empty parts of the text are all covered.
  for (const char* period : {"today", "week", "last_week"}) {
    Reply r = call({{"period", period}});
    ASSERT_EQ(r.kind, Reply::Kind::Value) << r.error;
    EXPECT_TRUE(r.value.is_null());
    // Parsing the text and dumping it with no indent and with ASCII escapes must give the same
    // bytes back.
    EXPECT_EQ(r.value_text, parse_json(r.value_text).dump(-1, ' ', true)) << period;
  }
  Json today = view("today");
  EXPECT_EQ(today["tasks"][1]["projectName"], "项目 \"A\"");
  EXPECT_EQ(today["byProject"][0]["projectIcon"], "📁");
  EXPECT_EQ(today["report"]["content"], "# 今天\n\tok");
  // 30 + 15 * 1.5 = 52.5.
  EXPECT_EQ(today["totalScore"].dump(), "52.5");
}

TEST_F(GetAnalysisTest, ShortCompletionTextsAreLeftOut) {
  // "2026-12" names no day and is left out, while a bare date without a time is enough to count.
  store.add_done(store.default_project(), "normal", 30, "2026-12");
  store.add_done(store.default_project(), "normal", 30, "2026-12-14");
  Json v = view("today");
  EXPECT_EQ(v["taskCount"], 1);
  EXPECT_DOUBLE_EQ(v["totalScore"].get<double>(), 30);
}

TEST_F(GetAnalysisTest, DatabaseErrorsCarryThePrefix) {
  // Only the report lookup can fail now, since the tasks table is intact, yet the whole reply has
  // to be an error.
  store.conn().execute_batch("DROP TABLE analysis_reports");
  Reply r = call({{"period", "today"}});
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_EQ(r.error, "数据库错误: no such table: analysis_reports");
}

TEST_F(GetAnalysisTest, AnUnreadableTaskValueFailsTheSummary) {
  // SQLite then accepts a value that a CHECK constraint would refuse, which is how "Critical" with
  // a capital gets into the table.
  store.conn().execute_batch("PRAGMA ignore_check_constraints = ON");
  store.add_done(store.default_project(), "Critical", 5, "2026-12-14T10:00:00+00:00");
  Reply r = call({{"period", "week"}});
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(r.error.rfind("数据库错误: ", 0), 0u) << r.error;
}

TEST_F(GetAnalysisTest, UnknownPeriodsNeverReachTheBody) {
  // Wrong case, wrong spelling, an unknown word, empty text, a number and null: a period has to
  // match one of the known words exactly.
  for (Json bad : {Json("Today"), Json("lastWeek"), Json("month"), Json(""), Json(1), Json()}) {
    Reply r = call({{"period", bad}});
    EXPECT_EQ(r.kind, Reply::Kind::Error) << bad.dump();
    EXPECT_NE(r.error.find("argument `period`"), std::string::npos) << r.error;
  }
  Reply missing = call(Json::object());
  EXPECT_NE(missing.error.find("missing key `period`"), std::string::npos) << missing.error;
}

TEST_F(GetAnalysisTest, PoisonedLockStopsWithoutAReply) {
  try {
    // The exception leaves this block while the lock is held, and unwinding through it is what
    // poisons the lock. The next command must then end with neither a value nor an error.
    auto held = db().lock();
    fatal_stop("stopped while holding the store");
  } catch (const FatalStop&) {
    clear_fatal_stop();
  }
  EXPECT_EQ(call({{"period", "today"}}).kind, Reply::Kind::None);
}

}  // namespace
}  // namespace kv
