#pragma once
// The notices that announce newly unlocked achievements. The unlock pass
// that stores them is the commands' part
// (src/commands/achievements/achievement_unlock.hpp), and so is the
// announcement to the page (achievement_notices.hpp there).
#include <optional>
#include <string>

#include "src/core/json.hpp"

namespace kv {

struct AchievementNotice {
  std::string id;
  std::string icon;
  std::string category;  // "start", "milestone", "habit" or "depth"
};

Json to_json(const AchievementNotice& notice);

std::optional<AchievementNotice> achievement_notice_for_id(const std::string& id);

}  // namespace kv
