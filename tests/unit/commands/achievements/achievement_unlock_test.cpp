#include <gtest/gtest.h>

#include "src/commands/achievements/achievement_unlock.hpp"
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

struct UnlockTest : ::testing::Test {
  test::ScopedTimeZone tz{"Asia/Shanghai"};
  test::ScopedClock clock{test::local_time(2026, 12, 14, 21, 5, 9)};
  test::TaskStore store;
};

TEST_F(UnlockTest, UnlocksStayWhenTheStatisticFallsBack) {
  auto p = store.default_project();
  std::string id = store.add_done(p, "normal", 5, "2026-12-14T10:00:00+08:00");
  EXPECT_EQ(unlock_system_achievements(store.conn()), Ids{"first_task"});
  store.conn().execute("UPDATE tasks SET status = 'pending', completed_at = NULL WHERE id = ?1",
                       {id});
  EXPECT_EQ(unlock_system_achievements(store.conn()), Ids{});
  EXPECT_EQ(unlocked_at(store.conn(), "first_task"), "2026-12-14T21:05:09+08:00");
}

TEST_F(UnlockTest, NewUnlocksComeInTableOrder) {
  auto p = store.default_project();
  store.add_project("l1", "L1", "🚀", "live");
  store.add_project("c1", "C1", "⭐", "active", 1);
  store.add_report("today", "2026-12-14");
  // Three days in a row, 480 weighted minutes today.
  store.add_done(p, "critical", 240, "2026-12-14T09:00:00+08:00");
  store.add_done(p, "normal", 1, "2026-12-13T09:00:00+08:00");
  store.add_done(p, "important", 2, "2026-12-12T09:00:00+08:00");
  EXPECT_EQ(unlock_system_achievements(store.conn()),
            (Ids{"first_task", "one_hour", "first_critical", "first_live", "first_review",
                 "streak_3", "first_core", "day_480"}));
}

// Once every achievement of the done tasks is stored, marking a task done
// cannot unlock one of them, and the pass over the tasks is left out; the
// achievements of projects and reviews are still decided.
TEST_F(UnlockTest, TheTaskFiguresAreReadOnlyWhileAnAchievementOfThemIsOpen) {
  store.add_project("l1", "L1", "🚀", "live");
  store.add_report("today", "2026-12-14");
  const char* const of_tasks[] = {
      "first_task",  "ten_tasks",   "one_hour",     "first_critical", "streak_3",
      "fifty_tasks", "hundred_tasks", "ten_hours",  "fifty_hours",    "hundred_hours",
      "fifty_important", "streak_5", "day_480",     "day_576",        "day_720",
      "day_960",     "five_hundred_tasks", "thousand_tasks", "five_hundred_hours",
      "thousand_hours"};
  for (const char* id : of_tasks)
    store.conn().execute("INSERT INTO system_achievements (id, unlocked_at) VALUES (?1, 'x')", {std::string(id)});
  // Reading the tasks would now fail.
  store.conn().execute_batch("DROP TABLE tasks");
  EXPECT_EQ(unlock_system_achievements(store.conn()), (Ids{"first_live", "first_review"}));

  // With one of them open again the tasks are read, and the failure shows.
  store.conn().execute("DELETE FROM system_achievements WHERE id = 'day_960'");
  EXPECT_THROW(unlock_system_achievements(store.conn()), db::SqliteError);
  // Everything stored: nothing is read at all.
  store.conn().execute("INSERT INTO system_achievements (id, unlocked_at) VALUES ('day_960', 'x')");
  EXPECT_EQ(unlock_system_achievements(store.conn()), (Ids{}));
}

}  // namespace
}  // namespace kv
