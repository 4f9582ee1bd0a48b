/*
 * Reads the statistics and the stored unlocks and builds the achievement list from both, reporting
 * lock and database failures as AchievementError.
 */
#include "src/commands/achievements/achievement_commands.hpp"

#include "src/commands/achievements/achievement_stats.hpp"
#include "src/commands/achievements/achievement_store.hpp"
#include "src/db/db_errors.hpp"

namespace kv {

std::vector<AchievementView> get_system_achievements(db::Db& state) {
  // Held until the function returns, so both reads below happen under one lock.
  auto lock = state.try_lock();
  if (!lock) throw AchievementError("数据库锁获取失败");
  auto database_error = [](const db::SqliteError& e) { return AchievementError(e.what()); };
  return db::with_db_errors(database_error, [&] {
    AchievementStats stats = read_achievement_stats(lock->conn());
    return build_achievement_list(kAchievements, unlocked_achievements(lock->conn()), stats);
  });
}

}  // namespace kv
