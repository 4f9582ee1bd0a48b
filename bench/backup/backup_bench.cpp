// Export and import of a store with 100,000 tasks, beside the bare cost of
// the same work with the stock tools: `sqlite3 .dump` piped into `zip` for
// the export, and `unzip -p` piped into `sqlite3` for a restore.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/linux/ports/linux_ports.hpp"
#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/core/files.hpp"
#include "src/core/uuid.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kTasks = 100000;
constexpr int kProjects = 40;

// One store for the whole run, shared by every benchmark.
struct Store {
  // Declared first and so destroyed last: db is closed before the folder's own destructor runs.
  kv::test::TempDir root;
  fs::path data_dir, db_file, archive, renamed;
  std::unique_ptr<kv::db::Db> db;

  Store() {
    ::setenv("XDG_DATA_HOME", (root.path() / "share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // The environment above must be in place before the ports are installed and data_dir() is
    // asked, so that the lookup sees the folders under root.
    kv::platform::install_linux_ports();
    data_dir = kv::db::data_dir();
    fs::create_directories(data_dir / "logs");
    db_file = data_dir / "done.db";
    db = std::make_unique<kv::db::Db>(kv::test::open_test_db(db_file));
    fill();
    archive = root.path() / "backup.zip";
    kv::files::replace_file(archive, kv::build_backup_zip(*db));
    // The same store with every task renamed, for merges that change rows.
    {
      // The inner block releases the lock before build_backup_zip is given the same Db.
      auto lock = db->lock();
      lock.conn().execute_batch("UPDATE tasks SET name = name || ' (v2)'");
    }
    renamed = root.path() / "renamed.zip";
    kv::files::replace_file(renamed, kv::build_backup_zip(*db));
    // Puts the original names back, so that the benchmarks start from the store that archive was
    // made from.
    kv::import_data(*db, archive.string(), "replace");
  }

  void fill() {
    auto lock = db->lock();
    auto& conn = lock.conn();
    // The fixed seed keeps the random picks repeatable from run to run; the task ids are new UUIDs
    // each time.
    std::mt19937 rng(7);
    const char* values[] = {"normal", "important", "critical"};
    // One transaction for all rows; otherwise SQLite would commit each of the more than 100,000
    // inserts by itself.
    conn.execute_batch("BEGIN");
    for (int p = 0; p < kProjects; ++p)
      conn.execute(
          "INSERT INTO projects (id, name, icon, description, priority, status, sort_order, "
          "created_at, updated_at) VALUES (?1, ?2, '📁', ?3, 50, 'active', ?4, ?5, ?5)",
          {"project-" + std::to_string(p), "项目 " + std::to_string(p), std::string("A project"),
           std::int64_t{p}, std::string("2026-01-01T09:00:00+08:00")});
    for (int t = 0; t < kTasks; ++t) {
      // About three tasks in four come out done, and just those get a completed_at below; the
      // others store NULL.
      bool done = rng() % 4 != 0;
      // 1 to 28, so each day exists in February.
      int day = 1 + static_cast<int>(rng() % 28);
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "2026-02-%02dT%02d:%02d:00+08:00", day,
                    8 + static_cast<int>(rng() % 10), static_cast<int>(rng() % 60));
      conn.execute(
          "INSERT INTO tasks (id, project_id, name, description, value, score, status, "
          "created_at, updated_at, completed_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?8,?9)",
          {kv::new_uuid_v4(), "project-" + std::to_string(rng() % kProjects),
           "完成第 " + std::to_string(t) + " 项工作 review and ship",
           t % 3 ? std::string("") : std::string("Notes about the work done on this task."),
           std::string(values[rng() % 3]), std::int64_t{15 + static_cast<int>(rng() % 120)},
           std::string(done ? "done" : "pending"), std::string(stamp),
           done ? kv::db::Param(std::string(stamp)) : kv::db::Param(nullptr)});
    }
    for (int d = 1; d <= 60; ++d)
      conn.execute("INSERT INTO analysis_reports (type, period_key, content, created_at) "
                   "VALUES ('today', ?1, ?2, ?3)",
                   {"2026-01-" + std::to_string(d), std::string(1500, 'r'),
                    std::string("2026-01-01T20:00:00+08:00")});
    conn.execute_batch("COMMIT");
  }
};

Store& store() {
  // Built on the first call. The benchmarks call store() ahead of their timed loops, so filling it
  // is not measured.
  static Store s;
  return s;
}

int sh(const std::string& command) { return std::system(command.c_str()); }

void BM_Export(benchmark::State& state) {
  Store& s = store();
  fs::path out = s.root.path() / "export.zip";
  for (auto _ : state) kv::files::replace_file(out, kv::build_backup_zip(*s.db));
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_SqliteDumpPipedIntoZip(benchmark::State& state) {
  Store& s = store();
  fs::path out = s.root.path() / "dump.zip";
  for (auto _ : state) {
    // zip would update an archive that is already there, so each round starts without one.
    fs::remove(out);
    // The final "-" makes zip read the dump from standard input. sqlite3 opens the file from its
    // own process while db stays open here.
    sh("sqlite3 '" + s.db_file.string() + "' .dump | zip -q -6 '" + out.string() + "' - ");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

// Merging an archive into the store it came from: every task is there
// already, as it is (a restore over an unchanged store).
void BM_ImportMerge(benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) kv::import_data(*s.db, s.archive.string(), "merge");
}

// Merging an archive in which every task differs from the stored one.
void BM_ImportMergeChangingEveryTask(benchmark::State& state) {
  Store& s = store();
  bool renamed = false;
  for (auto _ : state) {
    // Alternates the archives, starting with the renamed one, because importing the same one twice
    // would leave nothing to change. The four iterations set below go renamed, original, renamed,
    // original, so the last import brings the original names.
    renamed = !renamed;
    kv::import_data(*s.db, (renamed ? s.renamed : s.archive).string(), "merge");
  }
}

void BM_ImportReplace(benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) kv::import_data(*s.db, s.archive.string(), "replace");
}

// The bare restore: the dump unpacked and replayed into a new database file.
void BM_UnzipPipedIntoSqlite(benchmark::State& state) {
  Store& s = store();
  fs::path dump = s.root.path() / "restore-src.zip";
  fs::remove(dump);
  // The dump is made once, outside the loop, so just unpacking and replaying are timed.
  sh("sqlite3 '" + s.db_file.string() + "' .dump | zip -q -6 '" + dump.string() + "' - ");
  fs::path target = s.root.path() / "restored.db";
  for (auto _ : state) {
    // The old target is deleted with the clock stopped. It has to go, since the dump's CREATE
    // TABLE statements would fail on a database that already has the tables.
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
    sh("unzip -p '" + dump.string() + "' | sqlite3 '" + target.string() + "'");
  }
}

// Wall-clock time is used because the stock tools work in child processes, whose CPU time the
// benchmark's own thread does not show. The benchmarks run in the order registered here, all on
// the one store.
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_SqliteDumpPipedIntoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_ImportMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ImportMergeChangingEveryTask)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ImportReplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_UnzipPipedIntoSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
