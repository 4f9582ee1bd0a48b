#pragma once
// Unlocking achievements: the pass that stores each newly reached one once,
// and the check after a user action that also announces them to the page.
#include <optional>
#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "src/db/connection.hpp"
#include "src/lib/router/app_handle.hpp"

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

// Runs the pass and, when something new was unlocked, emits
// "achievements://unlocked" with the notices. Throws db::SqliteError.
void unlock_and_notify_achievements(AppHandle& app, db::Connection& conn);

std::optional<AchievementNotice> achievement_notice_for_id(const std::string& id);

}  // namespace kv
