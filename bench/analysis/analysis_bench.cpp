// get_analysis for each period on a store of 100,000 tasks (30 projects over
// three years), through the router, beside the bare cost of the same done-task
// query on the same connection. The achievement statistics that every task
// toggle recomputes run on the same store.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "src/commands/achievements/achievement_stats.hpp"
#include "src/commands/analysis/analysis_routes.hpp"
#include "src/core/clock.hpp"
#include "src/db/read_indexes.hpp"
#include "src/period/calendar.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

constexpr int kTasks = 100000;
constexpr int kProjects = 30;
constexpr int kDays = 3 * 365;

const char* const kPeriods[] = {"today", "yesterday", "week", "last_week"};

struct Store {
  test::ScopedTimeZone tz{"Europe/Berlin"};
  FixedClock clock{test::local_time(2026, 12, 16, 18)};  // a Wednesday
  test::TempDir dir;
  std::unique_ptr<db::Db> db;
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  test::FakeApp app;

  Store() {
    set_clock(&clock);
    auto conn = test::open_test_db(dir.path() / "done.db");
    fill(conn);
    // As every start of the program makes them.
    db::create_read_indexes(conn);
    db = std::make_unique<db::Db>(std::move(conn));
    state.db = db.get();
    bind_analysis_commands(router);
  }
  ~Store() { set_clock(nullptr); }

  static void fill(db::Connection& conn) {
    std::mt19937 rng(42);
    db::Transaction tx(conn);
    for (int p = 0; p < kProjects; ++p)
      conn.execute(
          "INSERT INTO projects (id, name, icon, created_at, updated_at) VALUES "
          "(?1, ?2, '📁', '2024-01-01T00:00:00+01:00', '2024-01-01T00:00:00+01:00')",
          {"project-" + std::to_string(p), "Project " + std::to_string(p)});
    const char* values[] = {"normal", "normal", "important", "critical"};
    Date today = local_today();
    for (int i = 0; i < kTasks; ++i) {
      std::string project = "project-" + std::to_string(rng() % kProjects);
      bool done = rng() % 10 != 0;
      Date day = add_days(today, -static_cast<int>(rng() % kDays));
      std::string value = values[rng() % 4];
      auto score = static_cast<std::int64_t>(1 + rng() % 120);
      auto hour = static_cast<unsigned>(8 + rng() % 12);
      auto minute = static_cast<unsigned>(rng() % 60);
      char time[40];
      std::snprintf(time, sizeof time, "T%02u:%02u:00+01:00", hour, minute);
      db::Param completed = done ? db::Param(format_day(day) + time) : db::Param(nullptr);
      conn.execute(
          "INSERT INTO tasks (id, project_id, name, value, score, status, created_at, "
          "updated_at, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)",
          {"task-" + std::to_string(i), project, "Task " + std::to_string(i),
           value, score,
           std::string(done ? "done" : "pending"), format_day(day) + "T08:00:00+01:00",
           completed});
    }
    tx.commit();
  }
};

Store& store() {
  static Store s;
  return s;
}

void BM_GetAnalysisThroughRouter(benchmark::State& st) {
  Store& s = store();
  const char* period = kPeriods[st.range(0)];
  std::size_t tasks = 0;
  for (auto _ : st) {
    Reply reply;
    Call call{"get_analysis", Json{{"period", period}}, &s.app,
              [&](Reply r) { reply = std::move(r); }};
    s.router.dispatch_command(call);
    if (reply.kind != Reply::Kind::Value) st.SkipWithError(reply.error.c_str());
    tasks = reply.value["tasks"].size();
    benchmark::DoNotOptimize(reply);
  }
  st.SetLabel(std::string(period) + ", " + std::to_string(tasks) + " tasks");
}
BENCHMARK(BM_GetAnalysisThroughRouter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The columns of the analysis's task rows; the caller adds where and order.
constexpr char kDoneTaskColumns[] =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
    "                t.created_at, t.updated_at, t.completed_at,\n"
    "                p.name, p.icon\n"
    "         FROM tasks t JOIN projects p ON p.id = t.project_id\n";

// Steps `sql` over its rows, reading the columns `read` picks; returns the
// number of rows of the last run.
template <typename Read>
std::size_t step_rows(benchmark::State& st, const std::string& sql, Read read) {
  Store& s = store();
  auto lock = s.db->lock();
  std::size_t rows = 0;
  for (auto _ : st) {
    db::Statement stmt = lock.conn().prepare(sql);
    rows = 0;
    while (stmt.step()) {
      read(stmt.row());
      ++rows;
    }
  }
  return rows;
}

// The bare cost: the same statement stepped over every done task, reading
// only the completion date the period filter needs.
void BM_RawDoneTaskQuery(benchmark::State& st) {
  std::size_t rows = step_rows(
      st,
      std::string(kDoneTaskColumns) +
          "         WHERE t.status = 'done' AND t.completed_at IS NOT NULL\n"
          "         ORDER BY t.completed_at DESC, t.id ASC",
      [](const db::Row& row) { benchmark::DoNotOptimize(row.text(9)); });
  st.SetLabel(std::to_string(rows) + " done rows");
}
BENCHMARK(BM_RawDoneTaskQuery)->Unit(benchmark::kMillisecond);

// The bare cost of the rows a week's analysis shows: a SELECT of the done
// tasks of this week (Monday 2026-12-14 to Sunday) through the completion
// index, every column read.
void BM_RawWeekQuery(benchmark::State& st) {
  std::size_t rows = step_rows(
      st,
      std::string(kDoneTaskColumns) +
          "         WHERE +t.status = 'done' AND t.completed_at >= '2026-12-14'\n"
          "           AND t.completed_at < '2026-12-21'\n"
          "         ORDER BY t.completed_at DESC, t.id ASC",
      [](const db::Row& row) {
        for (int c = 0; c < 12; ++c)
          if (c != 5) benchmark::DoNotOptimize(row.text(c));
      });
  st.SetLabel(std::to_string(rows) + " rows of this week");
}
BENCHMARK(BM_RawWeekQuery)->Unit(benchmark::kMillisecond);

void BM_AchievementStats(benchmark::State& st) {
  Store& s = store();
  auto lock = s.db->lock();
  for (auto _ : st) benchmark::DoNotOptimize(read_achievement_stats(lock.conn()));
}
BENCHMARK(BM_AchievementStats)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

BENCHMARK_MAIN();
