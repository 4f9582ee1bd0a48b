#include "src/achievements/unlock.hpp"

#include "src/achievements/definitions.hpp"
#include "src/achievements/stats.hpp"
#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"

namespace kv {

Json to_json(const AchievementNotice& notice) {
  Json j = Json::object();
  j["id"] = notice.id;
  j["icon"] = notice.icon;
  j["category"] = notice.category;
  return j;
}

std::vector<std::string> unlock_system_achievements(db::Connection& conn) {
  AchievementStats stats = compute_achievement_stats(conn);
  std::vector<std::string> new_ids;
  for (const auto& def : kAchievements) {
    if (!def.reached(stats)) continue;
    std::string id(def.id);
    bool stored = db::query_optional<int>(conn, "SELECT 1 FROM system_achievements WHERE id = ?1",
                                          {id}, [](const db::Row&) { return 1; })
                      .has_value();
    if (stored) continue;
    // Each insert commits on its own: an error later in the pass keeps it.
    conn.execute("INSERT INTO system_achievements (id, unlocked_at) VALUES (?1, ?2)",
                 {id, now_rfc3339()});
    new_ids.push_back(std::move(id));
  }
  return new_ids;
}

std::optional<AchievementNotice> achievement_notice_for_id(const std::string& id) {
  const AchievementDef* def = find_achievement(id);
  if (!def) return std::nullopt;
  return AchievementNotice{id, std::string(def->icon), category_name(def->category)};
}

}  // namespace kv
