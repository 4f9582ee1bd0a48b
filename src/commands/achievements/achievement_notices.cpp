#include "src/commands/achievements/achievement_notices.hpp"

#include <exception>
#include <string>
#include <vector>

#include "src/achievements/unlock.hpp"
#include "src/commands/achievements/achievement_unlock.hpp"

namespace kv {

void unlock_and_notify_achievements(AppHandle& app, db::Connection& conn) {
  std::vector<std::string> new_ids = unlock_system_achievements(conn);
  if (new_ids.empty()) return;
  Json payload = Json::array();
  for (const auto& id : new_ids)
    if (auto notice = achievement_notice_for_id(id)) payload.push_back(to_json(*notice));
  if (payload.empty()) return;
  try {
    app.emit("achievements://unlocked", payload);
  } catch (const std::exception&) {
    // The unlocks are stored; a page that missed the event sees them in the list.
  }
}

}  // namespace kv
