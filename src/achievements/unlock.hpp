#pragma once
// Unlocking achievements: the pass that stores each newly reached one once,
// and the notices that announce them (the announcement itself is the
// commands' part: src/commands/achievements/achievement_notices.hpp).
#include <optional>
#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "src/db/connection.hpp"

namespace kv {

struct AchievementNotice {
  std::string id;
  std::string icon;
  std::string category;  // "start", "milestone", "habit" or "depth"
};

Json to_json(const AchievementNotice& notice);

// Stores every achievement whose rule now holds and that is not stored yet;
// returns the new ids in table order. Throws db::SqliteError. The caller holds
// the Db lock.
std::vector<std::string> unlock_system_achievements(db::Connection& conn);

std::optional<AchievementNotice> achievement_notice_for_id(const std::string& id);

}  // namespace kv
