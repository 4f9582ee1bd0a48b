#include <gtest/gtest.h>

#include "src/db/migrations.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

using db::Connection;

// Each test gets its own empty database. `dir` is declared before `conn`, so the connection closes
// before the folder goes.
struct MigrationTest : ::testing::Test {
  test::TempDir dir;
  Connection conn = Connection::open(dir.path() / "done.db",
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);

  std::int64_t version() { return db::query_row_no_args(conn, "PRAGMA user_version"); }
  // Writes SQL NULL as the word "NULL", so that it can't be taken for an empty string.
  std::string text(const std::string& sql) { return db::query_one<std::string>(conn, sql, {}, [](const db::Row& r) {
      return r.is_null(0) ? std::string("NULL") : r.text(0); }); }
  std::vector<std::string> tables() {
    // sqlite_sequence is left out because SQLite makes it by itself for AUTOINCREMENT tables; no
    // step creates it by name.
    return db::collect_text_rows(conn,
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY name");
  }
};

TEST_F(MigrationTest, NewDatabaseReachesTheNewestSchemaWithOneDefaultProject) {
  db::run_migrations(conn);
  db::seed_default_project(conn);
  EXPECT_EQ(version(), 15);
  EXPECT_EQ(tables(), (std::vector<std::string>{
                          "ai_logs", "ai_personalization", "analysis_reports", "profile",
                          "projects", "settings", "soul_notes", "soul_notes_config",
                          "system_achievements", "tasks", "webdav_config", "work_schedule"}));
  EXPECT_EQ(text("SELECT name || '|' || icon || '|' || status || '|' || is_default || '|' || "
                 "priority || '|' || sort_order FROM projects"),
            "默认项目|📁|active|1|50|0");
  // This setting belongs to the connection and isn't stored in the file, so the migrations must
  // leave it on for whoever uses the connection next.
  EXPECT_EQ(db::query_row_no_args(conn, "PRAGMA foreign_keys"), 1);
  // A second start changes nothing.
  db::run_migrations(conn);
  db::seed_default_project(conn);
  EXPECT_EQ(db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects"), 1);
  // The final schema enforces its checks.
  EXPECT_THROW(conn.execute_batch("UPDATE projects SET status = 'completed'"), db::SqliteError);
  // The seeded project is the only row, so the UPDATE marks one core project and the INSERT would
  // add a second, which the schema refuses.
  EXPECT_THROW(conn.execute_batch("UPDATE projects SET is_core = 1; INSERT INTO projects "
                                  "(id, name, is_core, created_at, updated_at) VALUES ('x','x',1,'','')"),
               db::SqliteError);
}

TEST_F(MigrationTest, Version2ProjectsAreReorderedAndCompletedOnesReactivated) {
  // Version 2 still has completed_at and the status "completed", both of which are gone by the
  // newest version.
  db::run_migrations_to(conn, 2);
  conn.execute_batch(R"(
    INSERT INTO projects (id, name, priority, status, created_at, updated_at, completed_at)
      VALUES ('c', 'C', 10, 'completed', '2024-01-03', 'u', '2024-02-01');
    INSERT INTO projects (id, name, priority, status, created_at, updated_at)
      VALUES ('a', 'A', 10, 'active', '2024-01-01', 'u');
    INSERT INTO projects (id, name, priority, status, created_at, updated_at,
                          archived_at, archived_from_status)
      VALUES ('b', 'B', 5, 'archived', '2024-01-09', 'u', '2024-03-01', 'completed');
    INSERT INTO tasks (id, project_id, name, created_at, updated_at) VALUES ('t', 'c', 'T', 'c', 'u');
  )");
  db::run_migrations(conn);
  EXPECT_EQ(version(), 15);
  // The new sort_order counts from 1 by rising priority, then by created_at: 'b' has priority 5
  // and comes first though it is the newest and archived, then 'a' and 'c' share 10 and go by
  // date. IFNULL is needed because joining a NULL with || makes the whole string NULL.
  EXPECT_EQ(db::collect_text_rows(conn, "SELECT id || ':' || status || ':' || sort_order || ':' || "
                                        "IFNULL(archived_from_status, 'NULL') || ':' || IFNULL(launched_at, 'NULL') "
                                        "FROM projects ORDER BY id"),
            (std::vector<std::string>{"a:active:2:NULL:NULL", "b:archived:1:NULL:NULL",
                                      "c:active:3:NULL:NULL"}));
  // Moving the projects to a new table must not cut the task loose or delete it along with the old
  // one.
  EXPECT_EQ(text("SELECT project_id FROM tasks"), "c");
  EXPECT_EQ(db::query_row_no_args(conn, "SELECT COUNT(*) FROM pragma_table_info('projects') "
                                        "WHERE name = 'completed_at'"), 0);
}

TEST_F(MigrationTest, Version6ArchivedFromCompletedBecomesEmpty) {
  db::run_migrations_to(conn, 6);
  // Three cases: 'x' was archived from a status that no longer exists and loses it, 'y' was
  // archived from one that still does and keeps it, and 'z' is itself completed and becomes
  // active.
  conn.execute_batch(R"(
    INSERT INTO projects (id, name, status, created_at, updated_at, archived_from_status)
      VALUES ('x', 'X', 'archived', 'c', 'u', 'completed'),
             ('y', 'Y', 'archived', 'c', 'u', 'live'),
             ('z', 'Z', 'completed', 'c', 'u', NULL);
    INSERT INTO profile (email, nickname, updated_at) VALUES ('a@b.c', 'n', 'u');
  )");
  db::run_migrations(conn);
  EXPECT_EQ(db::collect_text_rows(conn, "SELECT id || ':' || status || ':' || "
                                        "IFNULL(archived_from_status, 'NULL') FROM projects ORDER BY id"),
            (std::vector<std::string>{"x:archived:NULL", "y:archived:live", "z:active:NULL"}));
  // A row in a table that has nothing to do with the change comes through as it was.
  EXPECT_EQ(text("SELECT nickname FROM profile"), "n");
}

TEST_F(MigrationTest, Version8SoulNotesAreReplacedOnlyWhenAllFiveOldOnesArePresent) {
  db::run_migrations_to(conn, 8);
  // Must match the old default notes to the letter, as the migration knows them by their text.
  const char* old_zh[] = {"每一步完成，都是来时路上的一枚脚印。", "日拱一卒，回头看时已是千里。",
                          "没有直接产出的付出，同样值得被记录。",
                          "你比自己以为的走得更远——回看记录便知。", "认真做事，然后让记录替你讲述。"};
  auto add = [&](const std::string& email, const std::string& id, const std::string& note) {
    conn.execute("INSERT INTO soul_notes (email, id, text, created_at, updated_at) VALUES (?1, ?2, ?3, 'c', 'u')",
                 {email, id, note});
  };
  for (int i = 0; i < 5; ++i) add("full@x", std::to_string(i), old_zh[i]);
  // A sixth note of the user's own must neither stop the replacement of the five nor be replaced
  // with them.
  add("full@x", "own", "我自己的话");
  // With one of the five missing the set counts as the user's own, so the four that remain are
  // kept as they are.
  for (int i = 0; i < 4; ++i) add("four@x", std::to_string(i), old_zh[i]);
  // The English set is told apart from the Chinese one and gets English notes in return.
  add("en@x", "0", "Progress is made one completed task at a time.");
  add("en@x", "1", "Small steps every day add up to a long road behind you.");
  add("en@x", "2", "Effort without visible output still counts — record it.");
  add("en@x", "3", "You have come further than you think. Look back and see.");
  add("en@x", "4", "Do the work, then let the record tell your story.");
  db::run_migrations(conn);
  EXPECT_EQ(text("SELECT text FROM soul_notes WHERE email = 'full@x' AND id = '0'"), "行百里者半九十");
  EXPECT_EQ(text("SELECT text FROM soul_notes WHERE email = 'full@x' AND id = '4'"),
            "学而不思则罔，思而不学则殆");
  EXPECT_EQ(text("SELECT text FROM soul_notes WHERE email = 'full@x' AND id = 'own'"), "我自己的话");
  EXPECT_EQ(text("SELECT text FROM soul_notes WHERE email = 'four@x' AND id = '0'"), old_zh[0]);
  EXPECT_EQ(text("SELECT text FROM soul_notes WHERE email = 'en@x' AND id = '1'"),
            "Where there's a will, there's a way.");
}

TEST_F(MigrationTest, Version14LegacyProviderBecomesTheOfficialSwitch) {
  // Run once without the switch and once with it already off. The second shows that a choice the
  // user has stored wins over the one derived from the old provider.
  for (bool preset : {false, true}) {
    // The fixture's database would already be migrated on the second pass, so each pass opens its
    // own.
    test::TempDir d;
    Connection c = Connection::open(d.path() / "done.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db::run_migrations_to(c, 9);
    c.execute_batch("INSERT INTO settings VALUES ('ai_provider', 'kelvarion')");
    if (preset) c.execute_batch("INSERT INTO settings VALUES ('ai_use_official', '0')");
    // Stops at 14 first to show that a partial run lands exactly there, then goes on from it.
    db::run_migrations_to(c, 14);
    EXPECT_EQ(db::query_row_no_args(c, "PRAGMA user_version"), 14);
    db::run_migrations(c);
    EXPECT_EQ(db::query_row_str_arg(c, "SELECT value FROM settings WHERE key = ?1", "ai_provider"),
              "openai_compatible");
    // Without a stored switch the old provider turns it on, giving "1"; a stored "0" stays "0".
    EXPECT_EQ(db::query_row_str_arg(c, "SELECT value FROM settings WHERE key = ?1", "ai_use_official"),
              preset ? "0" : "1");
  }
}

TEST_F(MigrationTest, AFailingStepLeavesThePreviousVersion) {
  db::run_migrations_to(conn, 1);
  // A priority of 0 is allowed from step 2 on, but a name of NULL cannot be
  // copied into the rebuilt table: make step 2's copy fail with a clash.
  conn.execute_batch("CREATE TABLE projects_new (x)");
  EXPECT_THROW(db::run_migrations(conn), db::SqliteError);
  // The version moves only with a step that succeeds, so the next start would try step 2 again.
  EXPECT_EQ(version(), 1);
  // The failure has to end the run. Whichever step makes the profile table, it must not be there
  // afterwards.
  EXPECT_EQ(db::query_row_no_args(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'profile'"), 0);
}

TEST_F(MigrationTest, NewerOrNegativeVersionsAreLeftAlone) {
  // The version number alone decides: at 15 nothing is created even though the database is empty.
  // As none of the passes changes anything but the number, they can share one connection.
  for (int v : {15, 99, -1}) {
    conn.execute_batch("PRAGMA user_version = " + std::to_string(v));
    conn.execute_batch("PRAGMA foreign_keys = ON");
    db::run_migrations(conn);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(tables(), std::vector<std::string>{});
  }
}

TEST_F(MigrationTest, SeedSkipsAStoreWithAnyProject) {
  db::run_migrations(conn);
  // An archived project counts as well. The seed is only for a store with no projects at all, not
  // for one with none active.
  conn.execute_batch("INSERT INTO projects (id, name, status, created_at, updated_at) "
                     "VALUES ('a', 'A', 'archived', 'c', 'u')");
  db::seed_default_project(conn);
  EXPECT_EQ(db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects"), 1);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(MigrationRows, RowsSurviveFromEveryOlderVersion) {
  // A row written under each of these versions must reach the newest one intact, however many
  // steps lie between.
  for (int from : {1, 2, 6, 8, 14}) {
    SCOPED_TRACE(from);
    test::TempDir d;
    auto c = db::Connection::open(d.path() / "done.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db::run_migrations_to(c, from);
    // Names only columns that exist in all the versions tried, and leaves sort_order out because
    // the oldest don't have it.
    c.execute_batch(R"(
      INSERT INTO projects (id, name, icon, description, priority, status, created_at, updated_at)
        VALUES ('p', 'Work', '🚀', 'd', 7, 'active', '2024-01-01T00:00:00+08:00', 'u');
      INSERT INTO tasks (id, project_id, name, value, score, status, created_at, updated_at, completed_at)
        VALUES ('t', 'p', 'Write', 'critical', 25, 'done', 'c', 'u', '2024-01-02T10:00:00+08:00');
      INSERT INTO settings VALUES ('lang', 'zh-CN');
      INSERT INTO analysis_reports (type, period_key, content, created_at) VALUES ('today', '2024-01-02', 'r', 'c');
      INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES ('p', '2024-01-02', 'logs/p/2024-01-02.md', 'c');
    )");
    db::run_migrations(c);
    // There is a project already, so this must add nothing; the list below would show a second
    // row.
    db::seed_default_project(c);
    EXPECT_EQ(db::query_row_no_args(c, "PRAGMA user_version"), 15);
    // Versions 1 and 2 number their rows on the way up, so the only project gets 1. From the later
    // ones the row keeps the default of 0 it was inserted with.
    EXPECT_EQ(db::collect_text_rows(c, "SELECT id || name || icon || description || priority || status "
                                       "|| sort_order FROM projects"),
              (std::vector<std::string>{from < 3 ? "pWork🚀d7active1" : "pWork🚀d7active0"}));
    // A value lost to NULL in any of these columns would make the whole joined string NULL and
    // fail the comparison.
    EXPECT_EQ(db::collect_text_rows(c, "SELECT project_id || value || score || status || completed_at FROM tasks"),
              (std::vector<std::string>{"pcritical25done2024-01-02T10:00:00+08:00"}));
    // One row in each of three tables, so a lost row gives 2, and a settings row added by a
    // migration would give 4.
    EXPECT_EQ(db::query_row_no_args(c, "SELECT COUNT(*) FROM settings") +
                  db::query_row_no_args(c, "SELECT COUNT(*) FROM analysis_reports") +
                  db::query_row_no_args(c, "SELECT COUNT(*) FROM ai_logs"),
              3);
  }
}

}  // namespace
}  // namespace kv
