/*
 * Checks the list of achievements that the page receives, sent through the router on a real
 * database. A test writes rows through the store's connection, calls the command and compares the
 * JSON. The list combines a fixed table, which gives the entries and their order, with stored
 * unlock times and progress worked out from the current rows. Reading does not unlock; that takes
 * a separate pass. Failures must come back as error replies with a text, including the one for a
 * poisoned lock.
 */
#include <gtest/gtest.h>

#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/achievements/achievement_routes.hpp"
#include "tests/support/routed_store.hpp"
#include "tests/support/task_store.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// get_system_achievements as the page calls it, through the router.
struct AchievementListTest : ::testing::Test, test::RoutedStore {
  // Stands before the clock, so noon below is noon in UTC.
  test::ScopedTimeZone tz{"UTC"};
  test::ScopedClock clock{test::local_time(2026, 12, 14, 12)};
  test::TaskStore store;

  // The base class is built before the member store, so the database can only be opened in the
  // body, once its folder exists.
  AchievementListTest() : RoutedStore({bind_achievement_commands}) {
    open_store(store.dir() / "done.db");
  }

  Reply call() { return RoutedStore::call("get_system_achievements"); }

  Json list() {
    Reply r = call();
    // Prints the error text if the command failed, since the value alone would not tell why.
    EXPECT_EQ(r.kind, Reply::Kind::Value) << r.error;
    return r.value;
  }

  // The result refers into the given list. A caller that passes a temporary must copy the entry,
  // or finish with it within the same statement.
  static const Json& entry(const Json& list, const std::string& id) {
    for (const auto& e : list)
      if (e["id"] == id) return e;
    throw std::runtime_error("no entry " + id);
  }
};

TEST_F(AchievementListTest, FreshStoreListsAll27LockedInTableOrder) {
  Json l = list();
  ASSERT_EQ(l.size(), 27u);
  // Comparing the text also fixes the order of the fields and the form of the numbers, 0.0 and not
  // 0.
  EXPECT_EQ(l[0].dump(),
            R"({"id":"first_task","category":"start","icon":"🚀","unlockedAt":null,)"
            R"("kind":"count","progress":{"current":0.0,"target":1.0}})");
  EXPECT_EQ(l[26]["id"], "hundred_reviews");
  for (const char* binary : {"first_critical", "first_live", "first_review", "first_core"}) {
    EXPECT_TRUE(entry(l, binary)["progress"].is_null()) << binary;
    EXPECT_EQ(entry(l, binary)["kind"], "binary");
  }
  for (const auto& e : l) EXPECT_TRUE(e["unlockedAt"].is_null()) << e["id"];
}

TEST_F(AchievementListTest, UnlockTimesAsStoredOrderFromTheTable) {
  for (int i = 0; i < 12; ++i)
    store.add_done(store.default_project(), "normal", 1, "2026-12-01T10:00:00+00:00");
  // Rows out of table order, one in a foreign text form, one unknown id.
  store.conn().execute(
      "INSERT INTO system_achievements (id, unlocked_at) VALUES "
      "('ten_tasks', '2026-12-01T10:00:00+00:00'), ('zzz_removed', 'x'), "
      "('first_task', '1 Dec 2026')");
  // The unknown id adds no entry, so the count stays 27. "1 Dec 2026" comes back untouched,
  // because stored times are not parsed.
  Json l = list();
  ASSERT_EQ(l.size(), 27u);
  EXPECT_EQ(l[0]["unlockedAt"], "1 Dec 2026");
  EXPECT_EQ(l[1]["id"], "ten_tasks");
  EXPECT_EQ(l[1]["unlockedAt"], "2026-12-01T10:00:00+00:00");
  // Progress is not capped at the target: 12 tasks of 10.
  EXPECT_EQ(l[1]["progress"].dump(), R"({"current":12.0,"target":10.0})");
}

TEST_F(AchievementListTest, ReadingNeverUnlocks) {
  // Editing a done task's score lifts the total from 50 to 70 minutes: the
  // list shows the progress but no unlock until the next pass.
  std::string id = store.add_done(store.default_project(), "normal", 50, "2026-12-14T09:00:00+00:00");
  // At 50 minutes this pass unlocks first_task but not one_hour. The update below changes the row
  // directly, without another pass.
  unlock_system_achievements(store.conn());
  store.conn().execute("UPDATE tasks SET score = 70 WHERE id = ?1", {id});
  Json one_hour = entry(list(), "one_hour");
  EXPECT_TRUE(one_hour["unlockedAt"].is_null());
  // 70 minutes are about 1.17 hours, past the target of 1.0 while the entry is still locked.
  EXPECT_DOUBLE_EQ(one_hour["progress"]["current"].get<double>(), 70.0 / 60.0);
  EXPECT_EQ(one_hour["progress"]["target"].dump(), "1.0");
  EXPECT_EQ(entry(list(), "first_task")["unlockedAt"], "2026-12-14T12:00:00+00:00");
}

TEST_F(AchievementListTest, DatabaseErrorsAreTheDatabaseMessage) {
  // One missing table fails the whole reply; no partial list is returned.
  store.conn().execute_batch("DROP TABLE analysis_reports");
  Reply r = call();
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_EQ(r.error, "no such table: analysis_reports");
}

TEST_F(AchievementListTest, NonTextUnlockTimeFailsWithTheColumnTypeError) {
  // SQLite keeps a blob as a blob even in a text column, so the wrong type only shows when the row
  // is read.
  store.conn().execute_batch(
      "INSERT INTO system_achievements (id, unlocked_at) VALUES ('first_task', x'00')");
  Reply r = call();
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_NE(r.error.find("Invalid column type Blob"), std::string::npos) << r.error;
}

TEST_F(AchievementListTest, PoisonedLockIsAnErrorTextNotAStop) {
  try {
    auto held = db().lock();
    fatal_stop("stopped while holding the store");
  } catch (const FatalStop&) {
    // Clears the stop but not the lock: the guard was released by the exception, and the lock
    // stays poisoned, as asserted next.
    clear_fatal_stop();
  }
  ASSERT_TRUE(db().poisoned());
  Reply r = call();
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_EQ(r.error, "数据库锁获取失败");
}

}  // namespace
}  // namespace kv
