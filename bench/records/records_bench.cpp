// The read commands of tasks, projects and achievements on a store of
// 100,000 tasks in 30 projects over three years, each beside the bare SQL it
// runs on the same connection, so the command's own overhead reads as a ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include <ctime>
#include <memory>
#include <random>

#include "src/commands/achievements/achievement_routes.hpp"
#include "src/commands/achievements/achievement_stats.hpp"
#include "src/commands/projects/project_routes.hpp"
#include "src/commands/tasks/task_routes.hpp"
#include "src/core/uuid.hpp"
#include "src/db/read_indexes.hpp"
#include "src/db/row_ops.hpp"
#include "src/router/router.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

constexpr int kProjects = 30;
constexpr int kTasks = 100'000;

std::string local_text(std::time_t t) {
  // Stored as +08:00 local time, like a user in that zone.
  std::time_t shifted = t + 8 * 3600;
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+08:00", &tm);
  return buf;
}

struct Store {
  test::TempDir dir;
  // A second connection to the same file that maps it into memory, and a
  // copy of the store with three more indexes: what-if figures for the
  // report, never used by a command.
  std::unique_ptr<db::Connection> mapped;
  std::unique_ptr<db::Connection> indexed;
  db::Db db{test::open_test_db(dir.path() / "done.db")};
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  test::FakeApp app;
  std::string detail_project;

  Store() {
    state.db = &db;
    // Every command's work on the calling thread: what is timed is the work,
    // not the hand-over to a lane.
    auto here = [](std::function<void()> job) { job(); };
    router.set_lanes({here, here});
    bind_task_commands(router);
    bind_project_commands(router);
    bind_achievement_commands(router);
    fill();
    {
      // The program makes these at every start.
      auto lock = db.lock();
      db::create_read_indexes(lock.conn());
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    mapped = std::make_unique<db::Connection>(db::Connection::open(dir.path() / "done.db", flags));
    mapped->execute_batch("PRAGMA mmap_size = 268435456");
    {
      auto lock = db.lock();
      lock->execute_batch("VACUUM INTO '" + (dir.path() / "indexed.db").string() + "'");
    }
    indexed = std::make_unique<db::Connection>(db::Connection::open(dir.path() / "indexed.db", flags));
    indexed->execute_batch(
        "CREATE INDEX idx_tasks_project_rows ON tasks(project_id, id, name, description, value, "
        "score, status, created_at, updated_at, completed_at);"
        "CREATE INDEX idx_tasks_status_days ON tasks(status, value, score, completed_at);");
  }

  void fill() {
    auto lock = db.lock();
    db::Connection& conn = lock.conn();
    std::vector<std::string> projects = db::collect_text_rows(conn, "SELECT id FROM projects");
    std::mt19937 rng(20250301);
    const std::time_t end = 1740793800;  // 2025-03-01 09:30 +08:00
    const std::time_t start = end - 3 * 365 * 86400;
    db::Transaction tx(conn);
    for (int i = 1; i < kProjects; ++i) {
      std::string id = new_uuid_v4();
      std::string at = local_text(start + i * 3600);
      const char* status = i % 10 == 0 ? "archived" : i % 4 == 0 ? "live" : "active";
      conn.execute(
          "INSERT INTO projects (id, name, icon, description, priority, status, is_default, "
          "sort_order, is_core, created_at, updated_at, archived_from_status) "
          "VALUES (?1, ?2, '📁', '', 50, ?3, 0, ?4, ?5, ?6, ?6, ?7)",
          {id, "Project " + std::to_string(i), std::string(status), std::int64_t{i},
           std::int64_t{i == 5 ? 1 : 0}, at,
           std::string(status) == "archived" ? db::Param(std::string("active")) : db::Param(nullptr)});
      projects.push_back(id);
    }
    detail_project = projects[1];
    std::uniform_int_distribution<int> project_of(0, kProjects - 1);
    std::uniform_int_distribution<std::time_t> when(start, end);
    std::uniform_int_distribution<int> percent(0, 99), score(5, 120), delay(0, 48 * 3600);
    for (int i = 0; i < kTasks; ++i) {
      std::time_t created = when(rng);
      bool done = percent(rng) < 90;
      int v = percent(rng);
      const char* value = v < 60 ? "normal" : v < 90 ? "important" : "critical";
      std::string created_at = local_text(created);
      db::Param completed = done ? db::Param(local_text(created + delay(rng))) : db::Param(nullptr);
      db::Param updated = done ? completed : db::Param(created_at);
      conn.execute(
          "INSERT INTO tasks (id, project_id, name, description, value, score, status, "
          "created_at, updated_at, completed_at) VALUES (?1, ?2, ?3, '', ?4, ?5, ?6, ?7, ?8, ?9)",
          {new_uuid_v4(), projects[static_cast<size_t>(project_of(rng))],
           "Task number " + std::to_string(i), std::string(value), std::int64_t{score(rng)},
           std::string(done ? "done" : "pending"), created_at, updated, completed});
    }
    tx.commit();
  }

  Json run(const std::string& name, Json args) {
    Reply reply;
    Call call{name, std::move(args), &app, [&](Reply r) { reply = std::move(r); }};
    router.dispatch_command(call);
    if (reply.kind != Reply::Kind::Value) throw std::runtime_error(name + ": " + reply.error);
    // A list written straight as text comes back as that text.
    if (!reply.value_text.empty()) return Json(std::move(reply.value_text));
    return std::move(reply.value);
  }
};

Store& store() {
  static auto* s = new Store();
  return *s;
}

// Steps through every row of a statement and touches every column, the least
// any caller of the query has to do.
std::int64_t drain(sqlite3_stmt* stmt) {
  std::int64_t touched = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
        touched += sqlite3_column_int64(stmt, c);
      } else if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
        sqlite3_column_text(stmt, c);
        touched += sqlite3_column_bytes(stmt, c);
      }
    }
  }
  sqlite3_reset(stmt);
  return touched;
}

// The bare statements of one command, prepared once on a connection.
class RawQueries {
 public:
  RawQueries(sqlite3* handle, const std::vector<std::string>& sqls) {
    for (const auto& sql : sqls) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(handle, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
          SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
      stmts_.push_back(stmt);
    }
  }
  RawQueries(const RawQueries&) = delete;
  ~RawQueries() {
    for (auto* s : stmts_) sqlite3_finalize(s);
  }
  // `bind` is the text for ?1 where a statement has it (NULL when absent).
  std::int64_t run(const std::string* bind = nullptr) {
    std::int64_t touched = 0;
    for (auto* s : stmts_) {
      if (sqlite3_bind_parameter_count(s) == 1) {
        if (bind) sqlite3_bind_text(s, 1, bind->data(), static_cast<int>(bind->size()), SQLITE_STATIC);
        else sqlite3_bind_null(s, 1);
      }
      touched += drain(s);
    }
    return touched;
  }

 private:
  std::vector<sqlite3_stmt*> stmts_;
};

// Runs the statements on the store's own connection, under its lock as a
// command does.
void run_raw(benchmark::State& st, const std::vector<std::string>& sqls,
             const std::string* bind = nullptr) {
  std::unique_ptr<RawQueries> raw;
  {
    auto lock = store().db.lock();
    raw = std::make_unique<RawQueries>(lock->handle(), sqls);
  }
  for (auto _ : st) {
    auto lock = store().db.lock();
    benchmark::DoNotOptimize(raw->run(bind));
  }
}

// Runs them on one of the what-if connections.
void run_side(benchmark::State& st, db::Connection& conn, const std::vector<std::string>& sqls,
              const std::string* bind = nullptr) {
  RawQueries raw(conn.handle(), sqls);
  for (auto _ : st) benchmark::DoNotOptimize(raw.run(bind));
}

const std::string kProjectCols =
    "id, name, icon, description, priority, status, is_default, is_core, created_at, "
    "updated_at, launched_at, archived_at, archived_from_status";

const std::vector<std::string> kListTasksSql = {
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status, "
    "t.created_at, t.updated_at, t.completed_at, p.name, p.icon "
    "FROM tasks t JOIN projects p ON p.id = t.project_id "
    "WHERE (?1 IS NULL OR t.project_id = ?1) ORDER BY t.updated_at DESC, t.id ASC"};

const std::vector<std::string> kListProjectsSql = {
    "SELECT " + kProjectCols +
        " FROM projects ORDER BY is_core DESC, sort_order ASC, created_at ASC, id ASC",
    "SELECT project_id, score, value FROM tasks WHERE status = 'done'"};

const std::vector<std::string> kProjectDetailSql = {
    "SELECT " + kProjectCols + " FROM projects WHERE id = ?1",
    "SELECT id, project_id, name, description, value, score, status, created_at, updated_at, "
    "completed_at FROM tasks WHERE project_id = ?1 "
    "ORDER BY COALESCE(completed_at, created_at) DESC, id ASC"};

// The statements of the achievement statistics and list.
const std::vector<std::string> kAchievementsSql = {
    "SELECT COUNT(*) FROM projects WHERE status = 'live'",
    "SELECT COUNT(*) FROM projects WHERE is_core = 1",
    "SELECT COUNT(*) FROM analysis_reports",
    "SELECT COUNT(*) FROM tasks WHERE status = 'done'",
    "SELECT COUNT(*) FROM tasks WHERE status = 'done' AND value = 'critical'",
    "SELECT COUNT(*) FROM tasks WHERE status = 'done' AND value IN ('important','critical')",
    "SELECT value, score, substr(completed_at, 1, 10) FROM tasks "
    "WHERE status = 'done' AND completed_at IS NOT NULL",
    "SELECT id, unlocked_at FROM system_achievements"};

void BM_list_tasks(benchmark::State& st) {
  store();  // built outside the timing: the first case to run would carry it
  for (auto _ : st) benchmark::DoNotOptimize(store().run("list_tasks", Json::object()));
}
void BM_list_tasks_raw(benchmark::State& st) { run_raw(st, kListTasksSql); }

void BM_list_projects(benchmark::State& st) {
  store();
  for (auto _ : st)
    benchmark::DoNotOptimize(store().run("list_projects", {{"includeArchived", true}}));
}
void BM_list_projects_raw(benchmark::State& st) { run_raw(st, kListProjectsSql); }

void BM_get_project_detail(benchmark::State& st) {
  Json args = {{"id", store().detail_project}};
  for (auto _ : st) benchmark::DoNotOptimize(store().run("get_project_detail", args));
}
void BM_get_project_detail_raw(benchmark::State& st) {
  run_raw(st, kProjectDetailSql, &store().detail_project);
}

void BM_get_system_achievements(benchmark::State& st) {
  store();
  for (auto _ : st)
    benchmark::DoNotOptimize(store().run("get_system_achievements", Json::object()));
}
void BM_get_system_achievements_raw(benchmark::State& st) { run_raw(st, kAchievementsSql); }

// Marking a task done at 100,000 tasks: the update and the achievement
// check it runs, here with an achievement of the done tasks still to win, so
// the check takes its figures into account. The task is marked open again
// outside the timing.
void BM_toggle_task_done(benchmark::State& st) {
  std::string id;
  {
    auto lock = store().db.lock();
    id = db::query_row_str_arg(lock.conn(),
                               "SELECT id FROM tasks WHERE status = ?1 ORDER BY id LIMIT 1", "pending");
  }
  for (auto _ : st) {
    benchmark::DoNotOptimize(store().run("toggle_task_done", {{"id", id}, {"done", true}}));
    st.PauseTiming();
    store().run("toggle_task_done", {{"id", id}, {"done", false}});
    st.ResumeTiming();
  }
}

// A tick while another thread reads the whole list again and again, as the
// pool does while the command thread takes a tick: the tick's wait for the
// store's lock is in the time.
void BM_toggle_task_done_while_listing(benchmark::State& st) {
  std::atomic<bool> listing{true};
  std::thread reader([&] {
    while (listing) store().run("list_tasks", Json::object());
  });
  BM_toggle_task_done(st);
  listing = false;
  reader.join();
}

// The same once every achievement of the done tasks is stored, as on a store
// used for years: this store's work ended long ago, so its streaks never
// unlock by themselves and are stored here by hand (the review ones stay
// open: they need no task figures).
void BM_toggle_task_done_task_achievements_stored(benchmark::State& st) {
  {
    auto lock = store().db.lock();
    for (const char* id : {"streak_3", "streak_5"})
      lock->execute("INSERT OR IGNORE INTO system_achievements (id, unlocked_at) VALUES (?1, 'x')",
                    {std::string(id)});
  }
  BM_toggle_task_done(st);
}

// The statistics alone, read from the whole store: the first read after a
// write other than a tick (here a task saved as it was, outside the timing).
void BM_achievement_statistics_full_pass(benchmark::State& st) {
  store();
  for (auto _ : st) {
    auto lock = store().db.lock();
    st.PauseTiming();
    lock->execute("UPDATE tasks SET score = score WHERE rowid = 1");
    st.ResumeTiming();
    benchmark::DoNotOptimize(read_achievement_stats(lock.conn()));
  }
}

// And from the figures kept since the last read.
void BM_achievement_statistics_kept(benchmark::State& st) {
  store();
  for (auto _ : st) {
    auto lock = store().db.lock();
    benchmark::DoNotOptimize(read_achievement_stats(lock.conn()));
  }
}

// The statements with the planner free to choose an index again, for the
// store that has the what-if indexes.
std::vector<std::string> index_allowed(std::vector<std::string> sqls) {
  for (std::string& sql : sqls)
    if (auto at = sql.find(" NOT INDEXED"); at != std::string::npos) sql.erase(at, 12);
  return sqls;
}

// What-if figures.
void BM_whatif_list_projects_raw_mmap(benchmark::State& st) {
  run_side(st, *store().mapped, kListProjectsSql);
}
void BM_whatif_get_project_detail_raw_mmap(benchmark::State& st) {
  run_side(st, *store().mapped, kProjectDetailSql, &store().detail_project);
}
void BM_whatif_get_project_detail_raw_covering_index(benchmark::State& st) {
  run_side(st, *store().indexed, kProjectDetailSql, &store().detail_project);
}
void BM_whatif_get_system_achievements_raw_mmap(benchmark::State& st) {
  run_side(st, *store().mapped, kAchievementsSql);
}
void BM_whatif_get_system_achievements_raw_covering_index(benchmark::State& st) {
  run_side(st, *store().indexed, index_allowed(kAchievementsSql));
}
// With an index in the order of the totals, SQL can sum them itself and
// return a row per project and value in place of one per task.
void BM_whatif_list_projects_raw_covering_index_grouped(benchmark::State& st) {
  run_side(st, *store().indexed,
           {kListProjectsSql[0],
            "SELECT project_id, value, TOTAL(score) FROM tasks WHERE status = 'done' "
            "GROUP BY project_id, value"});
}

BENCHMARK(BM_list_tasks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_tasks_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_projects_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_project_detail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_project_detail_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_system_achievements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_system_achievements_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_toggle_task_done)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_toggle_task_done_while_listing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_toggle_task_done_task_achievements_stored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_achievement_statistics_full_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_achievement_statistics_kept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whatif_list_projects_raw_mmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whatif_get_project_detail_raw_mmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whatif_get_project_detail_raw_covering_index)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whatif_get_system_achievements_raw_mmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whatif_get_system_achievements_raw_covering_index)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whatif_list_projects_raw_covering_index_grouped)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

BENCHMARK_MAIN();
