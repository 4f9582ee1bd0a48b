#include "src/commands/achievements/achievement_unlock.hpp"

#include "src/achievements/definitions.hpp"
#include "src/commands/achievements/achievement_stats.hpp"
#include "src/commands/achievements/achievement_store.hpp"
#include "src/core/clock.hpp"

namespace kv {

std::vector<std::string> unlock_system_achievements(db::Connection& conn) {
  AchievementStats stats = read_achievement_stats(conn);
  std::vector<std::string> new_ids;
  for (const auto& def : kAchievements) {
    if (!def.reached(stats)) continue;
    std::string id(def.id);
    if (achievement_stored(conn, id)) continue;
    // Each insert commits on its own: an error later in the pass keeps it.
    store_achievement_unlock(conn, id, now_rfc3339());
    new_ids.push_back(std::move(id));
  }
  return new_ids;
}

}  // namespace kv
