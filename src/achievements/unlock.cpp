/*
 * Builds the notice for an achievement id from its definition and turns notices into JSON; an id
 * without a definition gives no notice.
 */
#include "src/achievements/unlock.hpp"

#include "src/achievements/definitions.hpp"

namespace kv {

Json to_json(const AchievementNotice& notice) {
  Json j = Json::object();
  j["id"] = notice.id;
  j["icon"] = notice.icon;
  j["category"] = notice.category;
  return j;
}

std::optional<AchievementNotice> achievement_notice_for_id(const std::string& id) {
  const AchievementDef* def = find_achievement(id);
  if (!def) return std::nullopt;
  return AchievementNotice{id, std::string(def->icon), category_name(def->category)};
}

}  // namespace kv
