// get_analysis for each period on stores of 1,000 to 300,000 tasks (30
// projects over three years), through the router, beside the bare cost of the
// same done-task query on the same connection. The achievement statistics that
// every task toggle recomputes run on the same stores.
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

constexpr int kSizes[] = {1000, 10000, 100000, 300000};
constexpr int kProjects = 30;
constexpr int kDays = 3 * 365;

const char* const kPeriods[] = {"today", "yesterday", "week", "last_week"};

struct Store {
  int size;  // in tasks
  test::ScopedTimeZone tz{"Europe/Berlin"};
  FixedClock clock{test::local_time(2026, 12, 16, 18)};  // a Wednesday
  test::TempDir dir;
  std::unique_ptr<db::Db> db;
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  test::FakeApp app;

  explicit Store(int tasks) : size(tasks) {
    set_clock(&clock);
    auto conn = test::open_test_db(dir.path() / "done.db");
    fill(conn, tasks);
    // As every start of the program makes them.
    db::create_read_indexes(conn);
    db = std::make_unique<db::Db>(std::move(conn));
    state.db = db.get();
    bind_analysis_commands(router);
  }
  ~Store() { set_clock(nullptr); }

  static void fill(db::Connection& conn, int tasks) {
    std::mt19937 rng(42);
    db::Transaction tx(conn);
    for (int p = 0; p < kProjects; ++p)
      conn.execute(
          "INSERT INTO projects (id, name, icon, created_at, updated_at) VALUES "
          "(?1, ?2, '📁', '2024-01-01T00:00:00+01:00', '2024-01-01T00:00:00+01:00')",
          {"project-" + std::to_string(p), "Project " + std::to_string(p)});
    const char* values[] = {"normal", "normal", "important", "critical"};
    Date today = local_today();
    for (int i = 0; i < tasks; ++i) {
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

// The store of `tasks` tasks. One is kept at a time: main registers the
// benchmarks size by size, so each store is written once.
Store& store(int tasks) {
  static std::unique_ptr<Store> current;
  if (!current || current->size != tasks) {
    current.reset();  // its time zone and clock go before the next one's
    current = std::make_unique<Store>(tasks);
  }
  return *current;
}

void BM_GetAnalysisThroughRouter(benchmark::State& st) {
  Store& s = store(static_cast<int>(st.range(0)));
  const char* period = kPeriods[st.range(1)];
  Reply reply;
  for (auto _ : st) {
    Call call{"get_analysis", Json{{"period", period}}, &s.app,
              [&](Reply r) { reply = std::move(r); }};
    s.router.dispatch_command(call);
    if (reply.kind != Reply::Kind::Value) st.SkipWithError(reply.error.c_str());
    benchmark::DoNotOptimize(reply);
  }
  if (reply.kind != Reply::Kind::Value) return;
  std::size_t tasks = parse_json(reply.value_text)["tasks"].size();
  st.SetLabel(std::string(period) + ", " + std::to_string(tasks) + " tasks");
}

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
  Store& s = store(static_cast<int>(st.range(0)));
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

// The bare cost of the rows a week's analysis shows: a SELECT of the done
// tasks of this week (Monday 2026-12-14 to Sunday) through the completion
// index, every column read as get_analysis reads it.
void BM_RawWeekQuery(benchmark::State& st) {
  std::size_t rows = step_rows(
      st,
      std::string(kDoneTaskColumns) +
          "         WHERE +t.status = 'done' AND t.completed_at >= '2026-12-14'\n"
          "           AND t.completed_at < '2026-12-21'\n"
          "         ORDER BY t.completed_at DESC, t.id ASC",
      [](const db::Row& row) {
        for (int c = 0; c < 12; ++c) {
          if (c == 5) benchmark::DoNotOptimize(row.integer(c));
          else benchmark::DoNotOptimize(row.text(c));
        }
      });
  st.SetLabel(std::to_string(rows) + " rows of this week");
}

void BM_AchievementStats(benchmark::State& st) {
  Store& s = store(static_cast<int>(st.range(0)));
  auto lock = s.db->lock();
  for (auto _ : st) benchmark::DoNotOptimize(read_achievement_stats(lock.conn()));
}
}  // namespace
}  // namespace kv

int main(int argc, char** argv) {
  using namespace kv;
  benchmark::Initialize(&argc, argv);
  // Size by size, so that each store is written once (benchmarks run in the
  // order they are registered). The first argument is the store's size.
  for (int tasks : kSizes) {
    auto* analysis =
        benchmark::RegisterBenchmark("BM_GetAnalysisThroughRouter", BM_GetAnalysisThroughRouter);
    for (int period = 0; period < 4; ++period) analysis->Args({tasks, period});
    analysis->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawWeekQuery", BM_RawWeekQuery)
        ->Arg(tasks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawDoneTaskQuery", BM_RawDoneTaskQuery)
        ->Arg(tasks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AchievementStats", BM_AchievementStats)
        ->Arg(tasks)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
