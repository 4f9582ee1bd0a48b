#include "src/runtime/app_setup.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/backup/leftover_files.hpp"
#include "src/commands/qor_backups/backup_passes.hpp"
#include "src/commands/qor_backups/restore_file.hpp"
#include "src/db/migrations.hpp"
#include "src/db/read_indexes.hpp"
#include "src/period/period.hpp"
#include "src/qor/bridge/deep_link_signin.hpp"
#include "src/qor/bridge/setup_qor.hpp"
#include "src/qor/engine/state_file.hpp"
#include "src/runtime/deep_link.hpp"
#include "src/runtime/host_callbacks_builder.hpp"

namespace kv {
namespace {

// READWRITE | CREATE | URI | NOMUTEX: Db's lock is the connection's only guard.
constexpr int kOpenFlags = 0x00000002 | 0x00000004 | 0x00000040 | 0x00008000;

void create_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw db::DbError::io(ec.message());
  // A file in the folder's place is as fatal as a failed creation.
  if (!std::filesystem::is_directory(dir, ec))
    throw db::DbError::io(std::make_error_code(std::errc::not_a_directory).message());
}

db::Connection open_store(const std::filesystem::path& file) {
  try {
    db::Connection conn = db::Connection::open(file, kOpenFlags);
    conn.execute_batch("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
    db::run_migrations(conn);
    db::create_read_indexes(conn);
    db::seed_default_project(conn);
    return conn;
  } catch (const db::SqliteError& e) {
    throw db::DbError::sqlite(e.what());
  }
}

}  // namespace

std::string data_folder_text() {
  try {
    return db::data_dir().string();
  } catch (const std::exception&) {
    return {};
  }
}

void app_setup(AppHandle& app, AppCore& core, const std::vector<std::string>& start_args) {
  const std::filesystem::path dir = db::data_dir();
  create_folder(dir);
  create_folder(dir / "logs");

  core.db = std::make_unique<db::Db>(open_store(dir / "done.db"));
  core.state.db.store(core.db.get());

  {
    db::Db::Lock held = core.db->lock();
    // An import or an export killed part way left files that are finished or
    // removed before any command runs; what fails here only costs a line in
    // the error log, never the start.
    for (const std::string& problem : tidy_data_folder(held.conn(), dir).problems)
      std::fprintf(stderr, "kelvarion: %s\n", problem.c_str());
    // So does a restore killed part way, whose archive holds the whole store
    // in clear.
    for (const std::string& problem : qor::remove_stale_restore_files(dir))
      std::fprintf(stderr, "kelvarion: %s\n", problem.c_str());
    roll_over_stale_today_reports(held.conn(), today_key());
    // Achievements already due are stored quietly: no unlock notice at start.
    unlock_system_achievements(held.conn());
  }

  // The Qor edition reaches the store only through the host callbacks; its
  // session file lies beside the database. Its start cannot fail.
  qor::HostCallbacks callbacks = build_host_callbacks(core.state);
  const std::filesystem::path qor_dir = db::data_dir();
  core.bridge = qor::setup_qor(
      {app, core.state, [&core](std::function<void()> job) { core.pool.post(std::move(job)); }, core.timers,
       [](ManagedState& state) { qor::cloud_backup_pass(state); },
       [](ManagedState& state) { qor::webdav_backup_pass(state); }},
      qor_dir / qor::kStateFileName, std::move(callbacks));

  // A sign-in link from the web site is exchanged on the pool: whichever
  // thread hands the link over (the window's, for a second start) only cuts
  // its token out.
  set_default_deep_link_handler([&core](AppHandle&, const std::string& url) {
    qor::handle_signin_link(core.state, [&core](std::function<void()> job) { core.pool.post(std::move(job)); },
                            url);
  });
  setup_deep_link(app, start_args);
}

}  // namespace kv
