/*
 * Checks the unlock pass that follows a user action: it compares the current figures with the
 * stored unlocks, stores what is new and announces it to the page in a single event. Each test
 * prepares tasks in a temporary store, runs the pass with a fake app and then looks at both the
 * recorded events and the table. Stored rows decide what counts as new, so a repeated pass is
 * silent. A database error ends the pass, while a failed announcement does not.
 */
#include <gtest/gtest.h>

#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/achievements/achievement_notices.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/task_store.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

using Ids = std::vector<std::string>;

std::string unlocked_at(db::Connection& conn, const std::string& id) {
  return db::query_row_str_arg(conn, "SELECT unlocked_at FROM system_achievements WHERE id = ?1",
                               id);
}

// Counts all rows, including ids that the table of achievements does not know.
std::int64_t stored_count(db::Connection& conn) {
  return db::query_row_no_args(conn, "SELECT COUNT(*) FROM system_achievements");
}

// The unlock pass after a user action, as the commands run it: what it
// stores and what it announces to the page.
struct UnlockNoticeTest : ::testing::Test {
  test::ScopedTimeZone tz{"Asia/Shanghai"};
  test::ScopedClock clock{test::local_time(2026, 12, 14, 21, 5, 9)};
  test::TaskStore store;
  test::FakeApp app;
};

TEST_F(UnlockNoticeTest, FirstTaskUnlocksOnceWithOneEvent) {
  EXPECT_EQ(unlock_system_achievements(store.conn()), Ids{});  // fresh store: nothing
  // One normal task of 60 minutes meets two goals at once, the first task and the first hour.
  store.add_done(store.default_project(), "normal", 60, "2026-12-14T21:05:00+08:00");

  unlock_and_notify_achievements(app, store.conn());
  auto events = app.events();
  // Both unlocks share one event, as an array in it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "achievements://unlocked");
  EXPECT_EQ(events[0].second.dump(),
            R"([{"id":"first_task","icon":"🚀","category":"start"},)"
            R"({"id":"one_hour","icon":"🕐","category":"start"}])");
  // The stored time is that of the pass, nine seconds after the completion time of the task.
  EXPECT_EQ(unlocked_at(store.conn(), "first_task"), "2026-12-14T21:05:09+08:00");
  EXPECT_EQ(stored_count(store.conn()), 2);

  // A second pass finds nothing new and stays silent.
  clock.clock().advance(std::chrono::hours(1));
  unlock_and_notify_achievements(app, store.conn());
  EXPECT_EQ(app.events().size(), 1u);
  // The clock has moved on by an hour, so a rewritten row would show 22:05:09.
  EXPECT_EQ(unlocked_at(store.conn(), "first_task"), "2026-12-14T21:05:09+08:00");
}

TEST_F(UnlockNoticeTest, StoredRowsAreNeitherRewrittenNorAnnounced) {
  // As an import leaves them: any time text, ids the table does not know.
  store.conn().execute(
      "INSERT INTO system_achievements (id, unlocked_at) VALUES "
      "('first_task', 'imported'), ('retired_badge', '2020-01-01')");
  // A critical task counts double: 40 × 2 = 80 minutes, enough for one_hour. Unweighted, 40 would
  // not be.
  store.add_done(store.default_project(), "critical", 40, "2026-12-14T10:00:00+08:00");
  unlock_and_notify_achievements(app, store.conn());
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].second.dump(),
            R"([{"id":"one_hour","icon":"🕐","category":"start"},)"
            R"({"id":"first_critical","icon":"🎯","category":"start"}])");
  EXPECT_EQ(unlocked_at(store.conn(), "first_task"), "imported");
  // Two rows from the import and two new ones; the unknown id is left in place.
  EXPECT_EQ(stored_count(store.conn()), 4);
}

TEST_F(UnlockNoticeTest, DatabaseErrorEndsThePassWithoutAnEvent) {
  // This task would unlock something, so the lack of an event below is due to the error.
  store.add_done(store.default_project(), "normal", 60, "2026-12-14T10:00:00+08:00");
  store.conn().execute_batch("DROP TABLE system_achievements");
  EXPECT_THROW(unlock_and_notify_achievements(app, store.conn()), db::SqliteError);
  EXPECT_TRUE(app.events().empty());
}

TEST_F(UnlockNoticeTest, AFailedEmissionStillSucceeds) {
  struct ThrowingApp : test::FakeApp {
    void emit(const std::string&, const Json&) override { throw std::runtime_error("gone"); }
  } failing;
  store.add_done(store.default_project(), "normal", 1, "2026-12-14T10:00:00+08:00");
  EXPECT_NO_THROW(unlock_and_notify_achievements(failing, store.conn()));
  // The row is stored although the page was not told. Since stored rows are not announced, a later
  // pass will not repeat the notice.
  EXPECT_EQ(stored_count(store.conn()), 1);
}

}  // namespace
}  // namespace kv
