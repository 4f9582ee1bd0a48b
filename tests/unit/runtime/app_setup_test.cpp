/*
 * Runs the program's setup in a throw-away home and checks what it leaves on disk, in the store
 * and in AppCore. Tests first arrange the data folder, with a blocked path, an old store or
 * leftovers of a killed import or restore, then call app_setup and look at the outcome. The
 * environment, ports and deep-link hooks are shared by the whole process, so tests must not leave
 * their own settings behind. The roll-over of stale reports is tested directly on a connection,
 * without setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/linux/ports/user_folders.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/backup/staging_manifest.hpp"
#include "src/commands/qor_backups/restore_file.hpp"
#include "src/core/files.hpp"
#include "src/runtime/app_setup.hpp"
#include "src/runtime/deep_link.hpp"
#include "src/secrets/master_key.hpp"
#include "src/secrets/sealing.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/no_unnamed_files_env.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// Points HOME and the XDG folders into a throw-away folder for one test.
class ScopedHome {
 public:
  // The XDG variables are removed as well as HOME being set, since they would take precedence over
  // the folders derived from HOME.
  explicit ScopedHome(const std::filesystem::path& home) {
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(var);
      // The text is copied because a later setenv may invalidate the pointer from getenv. An empty
      // optional marks a variable that was not set, so that the destructor removes it instead of
      // setting it to an empty text.
      saved_.push_back({var, old ? std::optional<std::string>(old) : std::nullopt});
    }
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
  ~ScopedHome() {
    for (auto& [var, value] : saved_) {
      if (value) setenv(var, value->c_str(), 1);
      else unsetenv(var);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class AppSetupTest : public ::testing::Test {
 protected:
  // The folder that results from HOME when XDG_DATA_HOME is not set.
  std::filesystem::path data() const { return dir.path() / ".local/share/Kelvarion"; }
  test::TempDir dir;
  // Needs the path of the folder above, so it must be declared after it; on the way out, the
  // environment is restored before the folder goes.
  ScopedHome home{dir.path()};
  test::FakeApp app;
};

TEST_F(AppSetupTest, FirstStartCreatesTheStoreAndRegistersTheScheme) {
  AppCore core;
  // The list is the command line, with the program's own path first.
  app_setup(app, core, {"/usr/bin/kelvarion"});
  EXPECT_TRUE(std::filesystem::is_directory(data() / "logs"));
  ASSERT_NE(core.state.db.load(), nullptr);
  // Taken before the statements are prepared, so they are destroyed while the lock is still held.
  auto held = core.db->lock();
  auto projects = held->prepare("SELECT COUNT(*) FROM projects");
  ASSERT_TRUE(projects.step());
  EXPECT_EQ(projects.row().integer(0), 1);
  auto stmt = held->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(stmt.step());
  EXPECT_EQ(stmt.row().text(0), "wal");
  // SQLite keeps this setting per connection, so it has to be asked on the connection that setup
  // opened; WAL mode, by contrast, is stored in the database file.
  auto fk = held->prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(fk.step());
  EXPECT_EQ(fk.row().integer(0), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".local/share/applications/kelvarion.desktop"));
  EXPECT_TRUE(app.events().empty());
}

TEST_F(AppSetupTest, AFolderNamedDoneDbFailsWithTheDatabaseText) {
  // The data folder itself can be created, so the failure comes from opening the store.
  std::filesystem::create_directories(data() / "done.db");
  AppCore core;
  try {
    app_setup(app, core, {});
    FAIL() << "setup succeeded";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("数据库错误: ", 0), 0u) << e.what();
  }
  // The pointer stays null after a failed start, so commands find no half-opened store.
  EXPECT_EQ(core.state.db.load(), nullptr);
}

TEST_F(AppSetupTest, AFileInPlaceOfTheDataFolderFailsAsFolderCreation) {
  // Only the parent is made, which leaves the name of the data folder free for a plain file.
  std::filesystem::create_directories(data().parent_path());
  std::ofstream(data()) << "x";
  AppCore core;
  try {
    app_setup(app, core, {});
    FAIL() << "setup succeeded";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("创建数据目录失败: ", 0), 0u) << e.what();
  }
}

TEST_F(AppSetupTest, DueAchievementsAreStoredWithoutAnEvent) {
  std::filesystem::create_directories(data());
  {
    // The inner scope closes this connection before setup opens the same file.
    db::Connection conn = test::open_test_db(data() / "done.db");
    // A finished task whose achievement has not been recorded yet, as this insert bypasses the
    // commands.
    conn.execute(
        "INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at, "
        "updated_at, completed_at) SELECT 't1', id, 'done', '', 'normal', 5, 'done', "
        "'2026-01-01T10:00:00+00:00', '2026-01-01T10:00:00+00:00', '2026-01-01T10:00:00+00:00' "
        "FROM projects LIMIT 1");
  }
  AppCore core;
  app_setup(app, core, {});
  auto held = core.db->lock();
  auto stmt = held->prepare("SELECT COUNT(*) FROM system_achievements WHERE id = 'first_task'");
  ASSERT_TRUE(stmt.step());
  EXPECT_EQ(stmt.row().integer(0), 1);
  EXPECT_TRUE(app.events().empty());
}

// Setup installs the sign-in's own handler, so the links are seen where the
// test build's harness records every one that arrives.
TEST_F(AppSetupTest, StartUrlsReachTheDeepLinkHandler) {
  // The witness writes to a file in the test's folder and captures the fixture, so it must be
  // removed before the fixture is destroyed.
  set_deep_link_witness([&](const std::string& url) {
    std::ofstream(dir.path() / "deep-links.log", std::ios::app) << url << '\n';
  });
  {
    AppCore core;
    app_setup(app, core, {"/usr/bin/kelvarion", "kelvarion://x?tt=1", "other"});
  }
  // Cleared only after the core is gone, so that neither hook reaches into a later test.
  set_deep_link_handler(nullptr);
  set_deep_link_witness(nullptr);
  std::ifstream log(dir.path() / "deep-links.log");
  std::string line, all;
  while (std::getline(log, line)) all += line + "\n";
  // The program path and "other" are left out: only the argument with the program's scheme counts
  // as a link.
  EXPECT_EQ(all, "kelvarion://x?tt=1\n");
}

// The folders come from one place: without HOME, XDG_DATA_HOME names the
// store's and the desktop entry's folder, and the configuration folder falls
// back to the home the account database names, as every lookup does.
TEST_F(AppSetupTest, StartsWithoutHomeFromTheXdgFoldersAndTheAccountsHome) {
  test::EnvGuard env;
  env.unset("HOME");
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  // Lies outside the data folder, so the checks below can tell which lookup supplied which path.
  const std::filesystem::path account = dir.path() / "account";
  platform::XdgUserFolders folders([&] { return std::optional<std::filesystem::path>(account); });
  OsPorts ports = installed_os_ports();
  ports.user_folders = &folders;
  // The ports point at the local folders object, which is declared earlier and so outlives this
  // scope.
  test::ScopedOsPorts scoped(ports);

  AppCore core;
  app_setup(app, core, {"/usr/bin/kelvarion"});
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data/Kelvarion/done.db"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data/applications/kelvarion.desktop"));
  // The fixture has already removed XDG_CONFIG_HOME, so the account's home plus .config is what
  // remains.
  EXPECT_TRUE(std::filesystem::exists(account / ".config/mimeapps.list"));
}

// A folder nobody can name fails with the folder lookup's own text, wherever
// it is asked for, each caller putting its own words before it.
TEST_F(AppSetupTest, AFolderThatCannotBeFoundFailsWithOneTextEverywhere) {
  test::EnvGuard env;
  for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) env.unset(var);
  // No session bus can be reached at this address, so sealing a secret comes down to the folder
  // lookup.
  env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  // A master key kept from an earlier test would let seal_secret succeed without looking for a
  // folder.
  secrets::forget_master_keys();
  platform::XdgUserFolders no_account([] { return std::optional<std::filesystem::path>(); });
  OsPorts ports = installed_os_ports();
  ports.user_folders = &no_account;
  test::ScopedOsPorts scoped(ports);

  // Takes any callable, so each entry point can be tried in turn. "no failure" equals none of the
  // expected texts, so a call that succeeds is reported.
  auto failure = [](auto body) -> std::string {
    try {
      body();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  };
  const std::string text = platform::kNoHomeFolder;
  EXPECT_EQ(failure([] { db::data_dir(); }), "无法解析应用数据目录: " + text);
  EXPECT_EQ(failure([&] { setup_deep_link(app, {}); }),
            "failed to register the kelvarion URL scheme: " + text);
  EXPECT_EQ(failure([] { seal_secret("key"); }), "secrets.unavailable: " + text);
  AppCore core;
  EXPECT_EQ(failure([&] { app_setup(app, core, {}); }), "无法解析应用数据目录: " + text);
  secrets::forget_master_keys();
}

// An import killed between its commit and the moves of its log files: the
// start finishes it before any command runs, and a file it cannot move costs
// a line on stderr, not the start.
TEST_F(AppSetupTest, LeftoversOfAKilledImportAreFinishedAndTheirFailuresDoNotStopTheStart) {
  std::filesystem::create_directories(data());
  {
    db::Connection conn = test::open_test_db(data() / "done.db");
    // The rows already name their log files while the files are still staged: the state between
    // the commit and the moves.
    conn.execute_batch(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u');"
        "INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES "
        "('p1', '2026-01-01', 'logs/p1/2026-01-01.md', 't'),"
        "('p1', '2026-01-02', 'logs/p1/2026-01-02.md', 't')");
  }
  // Builds one staging folder: the file "0" holds the log text, and the manifest ties that file to
  // its project and date, from which the target path follows.
  auto staging = [&](const std::string& hex, const std::string& date) {
    std::filesystem::path folder = data() / (".import-staging-" + hex);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "0") << "staged " << date;
    std::ofstream(folder / std::string(kManifestName))
        << manifest_text({{"0", "p1", date, "t"}});
    return folder;
  };
  std::filesystem::path finished = staging("aa", "2026-01-01");
  std::filesystem::path blocked = staging("bb", "2026-01-02");
  // A folder at the target path makes the second move fail.
  std::filesystem::create_directories(data() / "logs/p1/2026-01-02.md");
  std::ofstream(data() / ".Kelvarion-backup.zip.0a1b2c3d.tmp") << "half an export";

  AppCore core;
  // Captures only what setup itself writes, as the failed move is reported there.
  testing::internal::CaptureStderr();
  app_setup(app, core, {});
  std::string stderr_text = testing::internal::GetCapturedStderr();
  ASSERT_NE(core.state.db.load(), nullptr);
  std::ifstream log(data() / "logs/p1/2026-01-01.md");
  // The staged text has arrived at the path that the row names.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "staged 2026-01-01");
  EXPECT_FALSE(std::filesystem::exists(finished));
  EXPECT_FALSE(std::filesystem::exists(data() / ".Kelvarion-backup.zip.0a1b2c3d.tmp"));
  // The text that could not be moved is kept in its staging folder, so it is not lost.
  EXPECT_TRUE(std::filesystem::exists(blocked / "0"));
  EXPECT_NE(stderr_text.find("Is a directory"), std::string::npos) << stderr_text;
}

TEST_F(AppSetupTest, RestoreFilesAKilledRestoreLeftAreRemovedAndNothingElse) {
  std::filesystem::create_directories(data());
  // The first three names carry a time stamp and a restore ending, and are to be removed. The last
  // two only resemble them, one lacking the stamp and the other starting differently, and must
  // stay.
  for (const char* name : {"qor-restore-20260101120000.zip", "qor-restore-20260101120000-0a1b2c3d.zip",
                           "qor-restore-20260101120000-0a1b2c3d.zip.enc", "qor-restore-notes.txt",
                           "my-qor-restore-1.zip"})
    std::ofstream(data() / name) << "the whole store in clear";
  std::ofstream(dir.path() / "elsewhere.zip") << "not in the data folder";
  // Neither the link nor the file it points to may be removed.
  std::filesystem::create_symlink(dir.path() / "elsewhere.zip", data() / "qor-restore-link.zip");
  // A restore under way, in a copy that shares the folder, holds its file.
  std::optional<files::PrivateFile> running;
  {
    // Forces the restore file to have a name in the folder; an unnamed one could not be met by the
    // clean-up. The scope ends before setup runs, while the file stays held in the optional
    // outside.
    test::NoUnnamedFilesEnv env;
    test::ScopedFileEnv no_unnamed(env);
    running.emplace(qor::new_restore_file(data(), ".zip"));
  }

  AppCore core;
  app_setup(app, core, {});
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(data()))
    if (entry.path().filename().string().find("restore") != std::string::npos) left.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before comparing. The running
  // file's name falls between the "my-" file and the link.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"my-qor-restore-1.zip", running->path().filename().string(),
                                            "qor-restore-link.zip", "qor-restore-notes.txt"}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "elsewhere.zip"));
}

// The roll-over of stale "today" reports, each case on a fresh store.
struct RollOverCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // (type, key)
  std::vector<std::pair<std::string, std::string>> after;
};

TEST(RollOverTest, StaleTodayReportsBecomeYesterdayOrGo) {
  // The day is passed in, so the cases do not depend on the clock.
  const std::string today = "2026-03-10";
  // Any "today" report with another date changes its type and keeps its key: 2026-03-07 becomes
  // "yesterday" but is still dated 2026-03-07, and a later date is treated the same way. If
  // "yesterday" already has that key, the stale row is dropped, so two rows become one.
  const std::vector<RollOverCase> cases = {
      {"dated yesterday", {{"today", "2026-03-09"}}, {{"yesterday", "2026-03-09"}}},
      {"yesterday already stored",
       {{"today", "2026-03-09"}, {"yesterday", "2026-03-09"}},
       {{"yesterday", "2026-03-09"}}},
      {"dated today", {{"today", "2026-03-10"}}, {{"today", "2026-03-10"}}},
      {"three days old", {{"today", "2026-03-07"}}, {{"yesterday", "2026-03-07"}}},
      {"dated later", {{"today", "2026-03-11"}}, {{"yesterday", "2026-03-11"}}},
      {"weeks untouched", {{"week", "2026-W10"}}, {{"week", "2026-W10"}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    db::Connection conn = test::open_test_db(dir.path() / "done.db");
    for (const auto& [type, key] : c.before)
      conn.execute("INSERT INTO analysis_reports (type, period_key, content, created_at) "
                   "VALUES (?1, ?2, 'text', '2026-03-01T10:00:00+00:00')",
                   {type, key});
    roll_over_stale_today_reports(conn, today);
    std::vector<std::pair<std::string, std::string>> after;
    // The sorting makes the result comparable with the expected lists whatever order the rows are
    // stored in.
    auto stmt = conn.prepare("SELECT type, period_key FROM analysis_reports ORDER BY type, period_key");
    while (stmt.step()) after.emplace_back(stmt.row().text(0), stmt.row().text(1));
    EXPECT_EQ(after, c.after) << c.name;
  }
}

}  // namespace
}  // namespace kv
