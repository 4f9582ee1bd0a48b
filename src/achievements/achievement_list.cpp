#include "src/achievements/achievement_list.hpp"

#include "src/db/row_ops.hpp"

namespace kv {

Json to_json(const AchievementView& view) {
  Json j = Json::object();
  j["id"] = view.id;
  j["category"] = view.category;
  j["icon"] = view.icon;
  j["unlockedAt"] = view.unlocked_at ? Json(*view.unlocked_at) : Json(nullptr);
  j["kind"] = view.kind;
  if (view.progress) {
    Json p = Json::object();
    p["current"] = view.progress->current;
    p["target"] = view.progress->target;
    j["progress"] = std::move(p);
  } else {
    j["progress"] = nullptr;
  }
  return j;
}

std::vector<AchievementView> build_achievement_list(
    const std::array<AchievementDef, 27>& definitions,
    const std::map<std::string, std::string>& unlocked, const AchievementStats& stats) {
  std::vector<AchievementView> list;
  list.reserve(definitions.size());
  for (const auto& def : definitions) {
    AchievementView view{std::string(def.id), category_name(def.category),
                         std::string(def.icon), std::nullopt,
                         kind_name(def.kind),   def.progress(stats)};
    auto it = unlocked.find(view.id);
    if (it != unlocked.end()) view.unlocked_at = it->second;
    list.push_back(std::move(view));
  }
  return list;
}

std::vector<AchievementView> get_system_achievements(db::Db& state) {
  auto lock = state.try_lock();
  if (!lock) throw AchievementError("数据库锁获取失败");
  try {
    AchievementStats stats = compute_achievement_stats(lock->conn());
    std::map<std::string, std::string> unlocked;
    db::Statement stmt = lock->conn().prepare("SELECT id, unlocked_at FROM system_achievements");
    stmt.bind({});
    while (stmt.step()) {
      db::Row row = stmt.row();
      unlocked.insert_or_assign(row.text(0), row.text(1));
    }
    return build_achievement_list(kAchievements, unlocked, stats);
  } catch (const db::SqliteError& e) {
    throw AchievementError(e.what());
  }
}

}  // namespace kv
