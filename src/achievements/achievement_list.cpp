/*
 * Joins the definitions with the unlock map and the statistics into views, and turns a view into
 * JSON. Unlock state comes from the map alone, so an entry may show progress past its target and
 * still be locked.
 */
#include "src/achievements/achievement_list.hpp"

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
    // Binary achievements have no progress; the key stays, as null.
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
    // Filled by position: most fields are strings, so a swapped pair would still compile.
    AchievementView view{std::string(def.id), category_name(def.category),
                         std::string(def.icon), std::nullopt,
                         kind_name(def.kind),   def.progress(stats)};
    auto it = unlocked.find(view.id);
    if (it != unlocked.end()) view.unlocked_at = it->second;
    list.push_back(std::move(view));
  }
  return list;
}

}  // namespace kv
