// Preview and import: counts, merge and replace, passwords, log files and
// achievements.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <fstream>

#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/clear_all_data.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/commands/backup/import_preview.hpp"
#include "src/secrets/sealing.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"
#include "tests/unit/commands/backup/zip_craft.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs preview and import against the fixture's database and data folder, then compares rows and
// files with what was there before. The archives come from build_backup_zip() on seeded data, or
// from archive_of(), which wraps hand-made rows and loose zip entries to reach states such as
// duplicate ids or log entries without a row. A test usually fills the database, keeps a text of
// its state, imports in merge or replace mode and compares. The failure tests show two phases: an
// error while staging logs or writing rows leaves the old state, but an error while moving logs
// into place comes after the commit, so the new rows stay.
class ImportTest : public test::BackupTest {
 protected:
  // An archive whose data.json is `data` and whose other entries are given.
  std::string archive_of(const BackupData& data,
                         std::vector<test::CraftEntry> more = {}) {
    // `more` is taken by value, so putting data.json in front does not change the caller's list.
    more.insert(more.begin(), test::deflated_entry("data.json", write_backup_json(data)));
    // The counter gives each archive of a test its own name (in-1.zip, in-2.zip), so a later call
    // does not overwrite an archive that is still to be imported.
    return write_file("in-" + std::to_string(++archives_) + ".zip", test::craft_zip(more)).string();
  }

  // The rows a round trip must give back, settings and passwords aside.
  // The rows a round trip must give back; a report's and a log's own integer
  // id is not carried, nor is a WebDAV password.
  std::string user_rows() {
    // Builds one text from all the tables, so that two states can be compared with a single string
    // comparison. It takes the database lock itself.
    std::string out;
    auto lock = db().lock();
    // The ORDER BY clauses make the text independent of the order in which rows were inserted,
    // which an import may change.
    for (const char* sql :
         {"SELECT * FROM projects ORDER BY id", "SELECT * FROM tasks ORDER BY id",
          "SELECT type, period_key, content, created_at FROM analysis_reports ORDER BY 1, 2",
          "SELECT project_id, log_date, file_path, created_at FROM ai_logs ORDER BY 1, 2",
          "SELECT * FROM system_achievements ORDER BY id", "SELECT * FROM profile ORDER BY 1",
          "SELECT * FROM soul_notes ORDER BY 1, 2", "SELECT * FROM soul_notes_config ORDER BY 1",
          "SELECT * FROM ai_personalization ORDER BY 1",
          "SELECT email, enabled, url, username, last_success_at, updated_at FROM webdav_config",
          "SELECT * FROM work_schedule ORDER BY 1"}) {
      // The query serves as a heading, so equal rows of two tables cannot be confused and a failed
      // comparison shows which table differs.
      out += std::string("# ") + sql + "\n";
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(lock.conn().handle(), sql, -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
          const unsigned char* text = sqlite3_column_text(stmt, c);
          // A NULL column gives a null pointer from sqlite3_column_text, which std::string cannot
          // take, so it is written as empty text.
          out += std::to_string(sqlite3_column_type(stmt, c)) + ":" +
                 (text ? reinterpret_cast<const char*>(text) : "") + "|";
        }
        out += "\n";
      }
      sqlite3_finalize(stmt);
    }
    return out;
  }

  // `core` fills is_core, which the database holds unique for the value 1. With the default 0,
  // projects can stand side by side, as "p1" and ".." do in the log file test.
  static ProjectRow project(const std::string& id, std::int64_t core = 0) {
    return {id, "name " + id, "📁", "", 50, "active", 0, 0, core, "c", "u", {}, {}, {}};
  }
  static TaskRow task(const std::string& id, const std::string& project_id,
                      const std::string& status = "pending") {
    // Only a "done" task gets a completion time; any other status leaves it unset. Tests that need
    // another combination overwrite the field afterwards.
    return {id, project_id, "task " + id, "", "normal", 30, status, "c", "u",
            status == "done" ? std::optional<std::string>("2026-01-01T10:00:00+08:00") : std::nullopt};
  }

  int archives_ = 0;
};

// Runs the full circle of export, clearing and replace. The text from user_rows() must be equal at
// both ends, and the log files are compared separately because the rows hold only their paths.
TEST_F(ImportTest, ExportClearImportGivesEverythingBack) {
  seed_rich_data();
  {
    // The block ends the lock before user_rows() asks for its own.
    auto lock = db().lock();
    unlock_system_achievements(lock.conn());
  }
  std::string before = user_rows();
  std::string live_log = read_file(data_dir_ / "logs/p-live/2026-01-03.md");
  fs::path file = write_file("backup.zip", build_backup_zip(db()));

  clear_all_data(db());
  // Clearing leaves one project, the default one. The replace must remove it again, or the
  // comparison with `before` would find a fourth project.
  EXPECT_EQ(count("projects"), 1);
  EXPECT_EQ(count("tasks") + count("ai_logs") + count("system_achievements"), 0);
  EXPECT_FALSE(fs::exists(data_dir_ / "logs/p-live/2026-01-03.md"));

  ImportStats stats = import_data(db(), file.string(), "replace");
  // The counts come in pairs of created and updated. A replace starts from empty tables, so every
  // updated count is 0.
  EXPECT_EQ(stats, (ImportStats{3, 0, 3, 0, 2, 0, 2, 0}));
  EXPECT_EQ(user_rows(), before);
  EXPECT_EQ(read_file(data_dir_ / "logs/p-live/2026-01-03.md"), live_log);
  EXPECT_EQ(read_file(data_dir_ / "logs/p-arch/2026-01-05.md"), "Archived review");
  // Checked on its own because user_rows() does not read the settings table.
  EXPECT_EQ(query_text("SELECT value FROM settings WHERE key = 'deepseek_api_key'"), "sk-secret");
}

// A merge matches rows by their keys, so a second run finds each row already there and must
// neither add nor alter anything.
TEST_F(ImportTest, MergingTwiceCreatesNothingTheSecondTime) {
  seed_rich_data();
  fs::path file = write_file("backup.zip", build_backup_zip(db()));
  clear_all_data(db());
  ImportPreview preview = preview_import(db(), file.string());
  // The first four numbers are the totals in the archive, the last four those the database does
  // not have yet. After the clearing both halves are equal: the default project that remains is
  // not in the archive and does not lower the count.
  EXPECT_EQ(preview, (ImportPreview{3, 3, 2, 2, 3, 3, 2, 2}));

  ImportStats first = import_data(db(), file.string(), "merge");
  EXPECT_EQ(first, (ImportStats{3, 0, 3, 0, 2, 0, 2, 0}));
  std::string after_first = snapshot();
  // The totals stay, since they describe the archive; nothing is new any more.
  EXPECT_EQ(preview_import(db(), file.string()), (ImportPreview{3, 3, 2, 2, 0, 0, 0, 0}));
  ImportStats second = import_data(db(), file.string(), "merge");
  // Rows found in the database count as updated even when they hold the same values, so the pairs
  // are those of the first run with created and updated swapped.
  EXPECT_EQ(second, (ImportStats{0, 3, 0, 3, 0, 2, 0, 2}));
  EXPECT_EQ(snapshot(), after_first);
  // The default project of the clearing stays beside the merged ones.
  EXPECT_EQ(count("projects"), 4);
}

// The archive holds tasks alone. That works in a merge because their project p-live is already in
// the database.
TEST_F(ImportTest, MergeWritesEveryFieldThatDiffers) {
  seed_rich_data();
  BackupData data;
  TaskRow t1 = task("t1", "p-live", "done");  // differs in nearly every field
  TaskRow t2 = task("t2", "p-live");
  t2.name = "Plan";
  t2.description = "d";
  t2.value = "important";
  t2.created_at = t2.updated_at = "2026-01-03T09:00:00+08:00";
  // The task is still pending, so this also shows that the completion time is taken from the
  // archive as it stands and not derived from the status.
  t2.completed_at = "now done";  // only this differs from the stored row
  data.tasks = {t1, t2};
  ImportStats stats = import_data(db(), archive_of(data), "merge");
  EXPECT_EQ(stats.tasks_updated, 2u);
  // The expected values are the defaults of task(): name "task t1", value "normal", score 30 and
  // the completion time of a done task.
  EXPECT_EQ(query_text("SELECT name || '|' || value || '|' || score || '|' || completed_at "
                       "FROM tasks WHERE id = 't1'"),
            "task t1|normal|30|2026-01-01T10:00:00+08:00");
  EXPECT_EQ(query_text("SELECT completed_at FROM tasks WHERE id = 't2'"), "now done");
  // A score stored as a real that is not the archive's integer is written too.
  exec("UPDATE tasks SET score = 30.5 WHERE id = 't2'");
  // Read as an integer, 30.5 would become 30 and look equal to the archive's value. The merge must
  // notice the difference and write 30 back.
  import_data(db(), archive_of(data), "merge");
  // typeof() is part of the result so that a stored real 30.0 would not pass for the integer 30.
  EXPECT_EQ(query_text("SELECT typeof(score) || score FROM tasks WHERE id = 't2'"), "integer30");
}

// The totals count rows as listed, the new counts count distinct keys that the database lacks.
TEST_F(ImportTest, PreviewCountsDistinctNewKeys) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('known', 'K', 'c', 'u')");
  BackupData data;
  // Four rows, two new keys: "new" counts once, "known" is in the database, and "NEW" is a key of
  // its own because ids are compared with case.
  data.projects = {project("new"), project("new"), project("known"), project("NEW")};
  // A report's key is its type and period, so the third row repeats the first whatever its
  // content: 3 in total, 2 new.
  data.analysis_reports = {{"week", "2026-W01", "a", "c"}, {"week", "2026-W02", "b", "c"},
                           {"week", "2026-W01", "other", "c"}};
  // A log's key is its project and date; the differing paths do not make two logs: 2 in total, 1
  // new.
  data.ai_logs = {{"known", "2026-01-01", "x", "c"}, {"known", "2026-01-01", "y", "c"}};
  EXPECT_EQ(preview_import(db(), archive_of(data)), (ImportPreview{4, 0, 3, 2, 2, 0, 2, 1}));
  EXPECT_EQ(preview_import(db(), archive_of(BackupData{})), ImportPreview{});
}

// A replace inserts each row plainly and so hits the unique id on the second "p". A merge finds
// the first "p" already written and updates it, which gives one created and one updated.
TEST_F(ImportTest, DuplicateIdsMergeButFailAReplace) {
  BackupData data;
  data.projects = {project("p"), project("p")};
  std::string file = archive_of(data);
  std::string before = snapshot();
  try {
    import_data(db(), file, "replace");
    // FAIL() records the failure and returns from the test. It does not throw, so the catch below
    // sees only errors of the import.
    FAIL() << "imported";
  } catch (const BackupError& e) {
    EXPECT_EQ(std::string(e.what()), "数据库错误: UNIQUE constraint failed: projects.id");
  }
  // The replace had already begun when the second row failed, so equality here means the emptying
  // of the tables was undone too.
  EXPECT_EQ(snapshot(), before);
  ImportStats stats = import_data(db(), file, "merge");
  EXPECT_EQ(stats.projects_created, 1u);
  EXPECT_EQ(stats.projects_updated, 1u);
}

TEST_F(ImportTest, AReplaceKeepsTheSchemaWhetherItSucceedsOrNot) {
  seed_rich_data();
  // Lists every object of the database with its SQL, indexes included. The lock lives inside the
  // lambda, so it is free again before the next import.
  auto schema = [&] {
    std::string out;
    auto lock = db().lock();
    // SQLite keeps a NULL sql for the indexes it makes itself for UNIQUE and PRIMARY KEY; coalesce
    // keeps the joined text from becoming NULL as a whole.
    auto stmt = lock.conn().prepare(
        "SELECT name || ':' || coalesce(sql, '') FROM sqlite_master ORDER BY name");
    while (stmt.step()) out += stmt.row().text(0) + "\n";
    return out;
  };
  std::string before = schema();
  // Makes sure the text covers indexes at all; otherwise the comparisons below could pass with an
  // index lost.
  ASSERT_NE(before.find("idx_tasks_project"), std::string::npos);
  fs::path file = write_file("b.zip", build_backup_zip(db()));
  import_data(db(), file.string(), "replace");
  EXPECT_EQ(schema(), before);
  BackupData broken;
  broken.projects = {project("p")};
  // The first task is valid and the second names a project that does not exist, so the import
  // fails with new rows already in the archive's share of work.
  broken.tasks = {task("t1", "p"), task("t2", "missing")};
  EXPECT_THROW(import_data(db(), archive_of(broken), "replace"), BackupError);
  EXPECT_EQ(schema(), before);
  // These are the three seeded tasks, restored by the first replace and kept by the failed second
  // one.
  EXPECT_EQ(count("tasks"), 3);
}

// A replace with nothing to import still empties the data, then leaves one default project so that
// the database is not without any.
TEST_F(ImportTest, EmptyReplaceLeavesTheDefaultProject) {
  seed_rich_data();
  ImportStats stats = import_data(db(), archive_of(BackupData{}), "replace");
  // The default project is not counted as created, because it does not come from the archive.
  EXPECT_EQ(stats, ImportStats{});
  EXPECT_EQ(count("projects"), 1);
  EXPECT_EQ(query_text("SELECT name FROM projects"), "默认项目");
  EXPECT_EQ(count("tasks") + count("profile") + count("webdav_config") + count("ai_logs"), 0);
  // Settings are outside what a replace empties.
  EXPECT_EQ(query_text("SELECT value FROM settings WHERE key = 'lang'"), "zh-CN");
}

TEST_F(ImportTest, ConstraintsRollTheWholeImportBack) {
  seed_rich_data();  // p-live is the core project
  BackupData two_cores;
  // p-live already holds is_core = 1, so a second project with 1 breaks the unique constraint even
  // though its id is new.
  two_cores.projects = {project("other-core", 1)};
  two_cores.tasks = {task("fresh", "other-core")};
  std::string cores = archive_of(two_cores);
  BackupData orphan;
  // Nothing in the archive or the database has the id "nowhere", so the task breaks the foreign
  // key.
  orphan.tasks = {task("t-orphan", "nowhere")};
  std::string orphans = archive_of(orphan);
  std::string before = snapshot();
  try {
    import_data(db(), cores, "merge");
    FAIL();
  } catch (const BackupError& e) {
    // The text after the prefix is SQLite's own message, which names the column for a unique
    // constraint but not the table for a foreign key.
    EXPECT_EQ(std::string(e.what()), "数据库错误: UNIQUE constraint failed: projects.is_core");
  }
  EXPECT_EQ(snapshot(), before);
  try {
    import_data(db(), orphans, "merge");
    FAIL();
  } catch (const BackupError& e) {
    EXPECT_EQ(std::string(e.what()), "数据库错误: FOREIGN KEY constraint failed");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportTest, InvalidModesChangeNothing) {
  BackupData data;
  data.projects = {project("p")};
  std::string file = archive_of(data);
  std::string before = snapshot();
  // The mode is matched exactly: case, surrounding spaces and the empty string all count, and none
  // of them falls back to a merge.
  for (const char* mode : {"Merge", "REPLACE", " merge", "merge ", ""}) {
    try {
      import_data(db(), file, mode);
      FAIL() << mode;
    } catch (const BackupError& e) {
      EXPECT_EQ(std::string(e.what()), "无效的导入模式");
    }
  }
  EXPECT_EQ(snapshot(), before);
}

// The status "completed" is not brought back: a project that has it becomes active, and an
// archived project loses the memory of having been completed before.
TEST_F(ImportTest, CompletedProjectsComeBackActive) {
  BackupData data;
  ProjectRow old = project("old");
  old.status = "completed";
  ProjectRow archived = project("arch");
  archived.status = "archived";
  archived.archived_at = "a";
  archived.archived_from_status = "completed";
  data.projects = {old, archived};
  import_data(db(), archive_of(data), "replace");
  EXPECT_EQ(query_text("SELECT status FROM projects WHERE id = 'old'"), "active");
  // "<null>" is how the fixture's query_text() shows a NULL, as opposed to "<no row>" when nothing
  // matches.
  EXPECT_EQ(query_text("SELECT archived_from_status FROM projects WHERE id = 'arch'"), "<null>");
}

// An empty password in the archive means that none was carried. The stored one is then kept only
// if email, address and user name all still match. The steps build on each other, so their order
// matters.
TEST_F(ImportTest, WebdavPasswordsStayWithTheirServer) {
  seed_rich_data();  // a@example.com: https://dav.example.com/kv, ann, "stored-secret"
  auto row = [](const std::string& email, const std::string& url, const std::string& user,
                const std::string& password) {
    return WebdavConfigRow{email, 1, url, user, password, std::nullopt, "u"};
  };
  auto password_of = [&](const std::string& email) {
    return query_text("SELECT password FROM webdav_config WHERE email = '" + email + "'");
  };
  const std::string url = "https://dav.example.com/kv";

  BackupData same;
  // The first row matches the stored account in all three parts and keeps its password. The second
  // has the same address but no stored row, so it stays empty.
  same.webdav_config = {row("a@example.com", url, "ann", ""), row("c@example.com", url, "c", "")};
  import_data(db(), archive_of(same), "merge");
  EXPECT_EQ(password_of("a@example.com"), "stored-secret");
  EXPECT_EQ(password_of("c@example.com"), "");

  // A replace reads the passwords before it empties the table.
  import_data(db(), archive_of(same), "replace");
  EXPECT_EQ(password_of("a@example.com"), "stored-secret");

  // Another server or user name does not get this machine's password.
  BackupData elsewhere;
  elsewhere.webdav_config = {row("a@example.com", "https://evil.example.net/", "ann", "")};
  import_data(db(), archive_of(elsewhere), "merge");
  // The password is gone, not merely hidden: the row now holds the other address with an empty
  // password.
  EXPECT_EQ(password_of("a@example.com"), "");

  // A password that comes with the archive is stored sealed.
  BackupData given;
  given.webdav_config = {row("a@example.com", url, "ann", "from-archive")};
  import_data(db(), archive_of(given), "merge");
  std::string stored = password_of("a@example.com");
  // Three checks belong together: the value is marked as sealed, the plain text does not appear in
  // it, and unsealing gives the plain text back.
  EXPECT_TRUE(is_sealed(stored));
  EXPECT_EQ(stored.find("from-archive"), std::string::npos);
  EXPECT_EQ(unseal_secret(stored), "from-archive");
  // ... and kept sealed by the next import without one.
  import_data(db(), archive_of(same), "merge");
  // Compares the sealed text itself, so the stored value must be carried over unchanged.
  EXPECT_EQ(password_of("a@example.com"), stored);
}

// A log's file is looked up and written under logs/<project>/<date>.md, built from the row's key.
// The path stored in the archive's row and the names of unrelated entries have no effect.
TEST_F(ImportTest, LogFilesAreRestoredOnlyUnderTheirRebuiltPaths) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u'), "
       "('..', 'dots', 'c', 'u')");
  add_log("p1", "2026-01-01", "old text");
  BackupData data;
  data.projects = {project("p1"), project("..")};
  data.ai_logs = {{"p1", "2026-01-01", "../../evil.md", "c"},   // the stored path is not used
                  {"p1", "2026-01-02", "logs/p1/2026-01-02.md", "c"},  // no entry in the archive
                  {"..", "2026-01-03", "logs/../2026-01-03.md", "c"},  // unsafe rebuilt path
                  {"p1", "2026-01-01", "x", "c2"}};                    // the same file again
  std::string file = archive_of(
      data, {test::deflated_entry("logs/p1/2026-01-01.md", "new text"),
             test::deflated_entry("../../evil.md", "evil"),
             test::deflated_entry("logs/../2026-01-03.md", "evil"),
             test::deflated_entry("../x", "evil")});
  ImportStats stats = import_data(db(), file, "merge");
  // Created are p1 on 01-02 and ".." on 01-03. Updated are p1 on 01-01, which add_log() had put
  // there, and the same key listed again at the end.
  EXPECT_EQ(stats.logs_created, 2u);
  EXPECT_EQ(stats.logs_updated, 2u);
  EXPECT_EQ(read_file(data_dir_ / "logs/p1/2026-01-01.md"), "new text");
  // Without an entry in the archive the row is imported alone and no empty file is made.
  EXPECT_FALSE(fs::exists(data_dir_ / "logs/p1/2026-01-02.md"));
  EXPECT_EQ(query_text("SELECT file_path FROM ai_logs WHERE log_date = '2026-01-01'"),
            "logs/p1/2026-01-01.md");
  // The row is kept with its rebuilt path although the file itself is refused, so a row does not
  // prove that its file exists.
  EXPECT_EQ(query_text("SELECT file_path FROM ai_logs WHERE project_id = '..'"),
            "logs/../2026-01-03.md");
  // Nothing named by an entry was written anywhere else.
  for (const auto& e : fs::recursive_directory_iterator(root_.path()))
    if (e.is_regular_file()) {
      EXPECT_NE(read_file(e.path()), "evil") << e.path();
    }
  // No staging folder is left behind.
  for (const auto& e : fs::directory_iterator(data_dir_))
  {
    EXPECT_EQ(e.path().filename().string().rfind(".import-", 0), std::string::npos) << e.path();
  }
}

// The log files are staged before the database is touched: a disk that
// fills up or goes bad while they are written, or whose fsync reports a
// failed write, fails the import with the system's reason and changes
// nothing, neither a row nor a log file, and no staging folder stays.
TEST_F(ImportTest, AFullOrFailingDiskWhileTheLogsAreStagedChangesNothing) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u')");
  add_log("p1", "2026-01-01", "old text");
  BackupData data;
  data.projects = {project("p1"), project("p2")};
  data.ai_logs = {{"p1", "2026-01-01", "x", "c2"}, {"p2", "2026-01-02", "x", "c"}};
  // Written before any fault is arranged, so the archive itself is whole. One log would replace an
  // existing file and the other would need a new folder.
  const std::string file =
      archive_of(data, {test::deflated_entry("logs/p1/2026-01-01.md", std::string(3000, 'n')),
                        test::deflated_entry("logs/p2/2026-01-02.md", "new file")});
  // One text serves all rounds, because each failed import must leave the state that the next one
  // starts from.
  const std::string rows = user_rows();
  for (const test::DiskFault& f : test::disk_faults(1000)) {
    SCOPED_TRACE(f.name);
    test::FaultyFileEnv env;
    f.arrange(env);
    try {
      // Declared inside the try block so that it is destroyed before the catch runs; the checks
      // that follow then no longer use the faulty environment.
      test::ScopedFileEnv faulty(env);
      import_data(db(), file, "merge");
      // Unlike FAIL(), this does not return, so the remaining checks and faults still run.
      ADD_FAILURE() << "imported";
    } catch (const BackupError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("文件读写失败: ") + std::strerror(f.code));
    }
    EXPECT_EQ(user_rows(), rows);
    EXPECT_EQ(read_file(data_dir_ / "logs/p1/2026-01-01.md"), "old text");
    EXPECT_FALSE(fs::exists(data_dir_ / "logs/p2"));
    for (const auto& e : fs::directory_iterator(data_dir_))
      EXPECT_EQ(e.path().filename().string().rfind(".import-", 0), std::string::npos) << e.path();
  }
}

TEST_F(ImportTest, AFolderInTheWayFailsAfterTheCommitBeforeTheAchievements) {
  BackupData data;
  data.projects = {project("p1")};
  data.tasks = {task("t1", "p1", "done")};
  data.ai_logs = {{"p1", "2026-01-01", "x", "c"}, {"p1", "2026-01-02", "x", "c"}};
  // A folder stands where the first log file must go. Staging and the commit succeed, and only the
  // move into place fails.
  fs::create_directories(data_dir_ / "logs/p1/2026-01-01.md");
  std::string file = archive_of(data, {test::deflated_entry("logs/p1/2026-01-01.md", "one"),
                                       test::deflated_entry("logs/p1/2026-01-02.md", "two")});
  try {
    import_data(db(), file, "replace");
    FAIL() << "imported";
  } catch (const BackupError& e) {
    EXPECT_EQ(std::string(e.what()), "文件读写失败: Is a directory");
  }
  EXPECT_EQ(count("tasks"), 1);
  EXPECT_EQ(count("ai_logs"), 2);
  // The second file could have been moved, but the first failure ends the import before its turn.
  EXPECT_FALSE(fs::exists(data_dir_ / "logs/p1/2026-01-02.md"));
  // The task is done and would unlock "first_task", so its absence shows that the unlocking step
  // was not reached.
  EXPECT_EQ(query_text("SELECT id FROM system_achievements WHERE id = 'first_task'"), "<no row>");
}

TEST_F(ImportTest, ABlockedLogFolderFailsAfterTheCommitWithNoSeedingAndNoUnlocking) {
  seed_rich_data();
  BackupData data;
  data.projects = {project("p1")};
  // Twelve done tasks would unlock at least "first_task" if the step ran, so a skipped step can be
  // told from one that found nothing.
  for (int i = 0; i < 12; ++i) data.tasks.push_back(task("t" + std::to_string(i), "p1", "done"));
  data.ai_logs = {{"p1", "2026-01-01", "x", "c"}};
  data.system_achievements = {{"first_review", "in-archive"}};
  // A file where the project's log folder must go.
  fs::create_directories(data_dir_ / "logs");
  std::ofstream(data_dir_ / "logs/p1") << "in the way";
  std::string file = archive_of(data, {test::deflated_entry("logs/p1/2026-01-01.md", "review")});
  try {
    import_data(db(), file, "replace");
    FAIL() << "imported";
  } catch (const BackupError& e) {
    // Only the start of the message is fixed here; the reason that follows is left open.
    EXPECT_EQ(std::string(e.what()).rfind("文件读写失败: ", 0), 0u) << e.what();
  }
  // The seeded projects are gone and the one left is p1, which the twelve tasks need: the replace
  // was committed in full.
  EXPECT_EQ(count("projects"), 1);
  EXPECT_EQ(count("tasks"), 12);
  EXPECT_EQ(count("ai_logs"), 1);
  // The one row is the archive's own. group_concat would list any further unlocked id beside it.
  EXPECT_EQ(query_text("SELECT group_concat(id) FROM system_achievements"), "first_review");
}

// Covers three sources of an unlock time: the database wins over the archive, the archive fills in
// what the database lacks, and what the imported data newly reaches is unlocked at the end.
TEST_F(ImportTest, AchievementsKeepTheirFirstUnlockTime) {
  exec("INSERT INTO system_achievements (id, unlocked_at) VALUES ('first_task', 'in-db')");
  BackupData data;
  data.projects = {project("p1")};
  data.tasks = {task("t1", "p1", "done")};
  ProjectRow live = project("p2");
  live.status = "live";
  data.projects.push_back(live);
  data.system_achievements = {{"first_task", "in-archive"}, {"streak_3", "in-archive"}};
  import_data(db(), archive_of(data), "merge");
  EXPECT_EQ(query_text("SELECT unlocked_at FROM system_achievements WHERE id = 'first_task'"), "in-db");
  EXPECT_EQ(query_text("SELECT unlocked_at FROM system_achievements WHERE id = 'streak_3'"),
            "in-archive");
  // Reached by the imported data: unlocked now.
  EXPECT_NE(query_text("SELECT unlocked_at FROM system_achievements WHERE id = 'first_live'"),
            "<no row>");
}

TEST_F(ImportTest, PerAccountRowsAreUpsertedAndSettingsIgnored) {
  seed_rich_data();
  BackupData data;
  // Both keys exist in the database with other values, so a settings import would show in the last
  // two checks.
  data.settings = {{"lang", "en"}, {"deepseek_api_key", "sk-other"}};
  data.profile = {{"a@example.com", "Annie", std::nullopt, "u2"}};
  data.soul_notes = {{"a@example.com", "n1", "new text", 3, "c", "u"}};
  data.work_schedule = {{"z@example.com", "1,1,1,1,1,1,1", "07:00", "19:00", "u"}};
  import_data(db(), archive_of(data), "merge");
  EXPECT_EQ(query_text("SELECT nickname FROM profile WHERE email = 'a@example.com'"), "Annie");
  EXPECT_EQ(count("profile"), 2);
  EXPECT_EQ(query_text("SELECT text FROM soul_notes WHERE email = 'a@example.com'"), "new text");
  // END is an SQL keyword, so the column name has to be quoted.
  EXPECT_EQ(query_text("SELECT \"end\" FROM work_schedule WHERE email = 'z@example.com'"), "19:00");
  EXPECT_EQ(query_text("SELECT value FROM settings WHERE key = 'lang'"), "zh-CN");
  EXPECT_EQ(query_text("SELECT value FROM settings WHERE key = 'deepseek_api_key'"), "sk-secret");
}

}  // namespace
}  // namespace kv
