#include <gtest/gtest.h>

#include "src/db/db.hpp"
#include "src/db/migrations.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

using db::Connection;

TEST(DataDir, FollowsXdgDataHome) {
  std::string old_xdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(db::data_dir(), "/tmp/xdg/Kelvarion");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(db::data_dir(), "/home/u/.local/share/Kelvarion");
  setenv("HOME", old_home.c_str(), 1);
  if (!old_xdg.empty()) setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  EXPECT_EQ(db::DbError::env("无法解析系统数据目录").what(),
            std::string("无法解析应用数据目录: 无法解析系统数据目录"));
}

TEST(RowOps, ReadStrictlyByStorageClass) {
  auto conn = Connection::open_memory();
  conn.execute_batch(
      "CREATE TABLE t (a); INSERT INTO t VALUES ('x'), (NULL), (3), (X'FF'), ('y');");
  EXPECT_EQ(db::query_row_str_arg(conn, "SELECT a FROM t WHERE a = ?1", "x"), "x");
  EXPECT_THROW(db::query_row_str_arg(conn, "SELECT a FROM t WHERE a IS NULL AND ?1", "1"),
               db::SqliteError);
  EXPECT_THROW(db::query_row_no_args(conn, "SELECT a FROM t WHERE a = 'x'"), db::SqliteError);
  EXPECT_THROW(db::query_row_no_args(conn, "SELECT a FROM t WHERE 0"), db::NoRowsError);
  EXPECT_EQ(db::query_row_int_arg(conn, "SELECT COUNT(*) FROM t WHERE a != ?1", "x"), 3);
  // A parameter count that differs from the statement's fails.
  EXPECT_THROW(db::query_row_str_arg(conn, "SELECT a FROM t", "x"), db::SqliteError);
  // The third row (an integer) fails the whole collection.
  EXPECT_THROW(db::collect_text_rows(conn, "SELECT a FROM t WHERE a IS NOT NULL"),
               db::SqliteError);
  EXPECT_EQ(db::collect_text_rows(conn, "SELECT a FROM t WHERE typeof(a) = 'text'"),
            (std::vector<std::string>{"x", "y"}));
  // Invalid UTF-8 stored as text is refused.
  conn.execute_batch("INSERT INTO t VALUES (CAST(X'C328' AS TEXT))");
  EXPECT_THROW(db::collect_text_rows(conn, "SELECT a FROM t WHERE typeof(a) = 'text'"),
               db::SqliteError);
}

TEST(RowOps, Utf8IsCheckedWhereverTheFaultStands) {
  // Texts longer than eight bytes, so that faults fall inside, across and
  // after the runs of ASCII that are passed whole.
  struct Case {
    const char* hex;
    bool valid;
  } cases[] = {
      {"6162636465666768696A", true},            // ten ASCII bytes
      {"61626364656667E4B8AD68", true},          // a 3-byte character across the 8th byte
      {"6162636465666768C3A9", true},            // a 2-byte character at the very end
      {"616263646566676869FF", false},           // a stray byte after a full run
      {"6162636465666768C3", false},             // a character cut off at the end
      {"61626364656667E4B86868", false},         // a bad continuation across the 8th byte
      {"61626364656667686980616263646566", false},  // a lone continuation byte
  };
  auto conn = Connection::open_memory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    std::string sql = std::string("SELECT CAST(X'") + c.hex + "' AS TEXT)";
    if (c.valid)
      EXPECT_NO_THROW(db::collect_text_rows(conn, sql));
    else
      EXPECT_THROW(db::collect_text_rows(conn, sql), db::SqliteError);
  }
}

TEST(RowOps, ColumnsByNameFollowAStatementWhoseColumnsChange) {
  auto conn = Connection::open_memory();
  conn.execute_batch("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('1'), ('2');");
  auto read = [&](const char* column) {
    return db::collect_rows<std::string>(conn, "SELECT * FROM t ORDER BY a", {},
                                         [&](const db::Row& r) { return r.text(column); });
  };
  EXPECT_EQ(read("a"), (std::vector<std::string>{"1", "2"}));
  // The cached statement is prepared again by SQLite; its names must follow.
  conn.execute_batch("ALTER TABLE t ADD COLUMN b TEXT NOT NULL DEFAULT 'x'");
  EXPECT_EQ(read("b"), (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(read("A"), (std::vector<std::string>{"1", "2"}));
}

TEST(RowOps, ColumnsByNameIgnoreAsciiCaseFirstMatchWins) {
  auto conn = Connection::open_memory();
  std::string got = db::query_one<std::string>(conn, "SELECT 'a' AS Name, 'b' AS name", {},
                                               [](const db::Row& r) { return r.text("NAME"); });
  EXPECT_EQ(got, "a");
  EXPECT_THROW(db::query_one<std::string>(conn, "SELECT 1 AS x", {},
                                          [](const db::Row& r) { return r.text("y"); }),
               db::SqliteError);
}

TEST(DbLock, FatalStopPoisonsForGood) {
  db::Db store(Connection::open_memory());
  try {
    auto held = store.lock();
    fatal_stop("just inserted");
  } catch (const FatalStop&) {
    clear_fatal_stop();
  }
  EXPECT_TRUE(store.poisoned());
  EXPECT_FALSE(store.try_lock().has_value());
  try {
    store.lock();
    FAIL();
  } catch (const FatalStop& e) {
    clear_fatal_stop();
    EXPECT_STREQ(e.what(), "db mutex poisoned");
  }
}

TEST(DbLock, OrdinaryErrorsDoNotPoison) {
  db::Db store(Connection::open_memory());
  try {
    auto held = store.lock();
    throw CommandError("项目不存在");
  } catch (const CommandError&) {
  }
  EXPECT_FALSE(store.poisoned());
}

}  // namespace
}  // namespace kv
