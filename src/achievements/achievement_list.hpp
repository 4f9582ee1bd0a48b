#pragma once
// The achievement list: all 27 achievements with their unlock time and
// current progress. Reading it never unlocks anything; the command that reads
// it is src/commands/achievements/achievement_commands.hpp.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/achievements/definitions.hpp"
#include "src/core/json.hpp"

namespace kv {

struct AchievementView {
  std::string id;
  std::string category;
  std::string icon;
  std::optional<std::string> unlocked_at;
  std::string kind;
  std::optional<AchievementProgress> progress;
};

Json to_json(const AchievementView& view);

// One entry per definition, in table order; ids in `unlocked` that no
// definition has are not listed.
std::vector<AchievementView> build_achievement_list(
    const std::array<AchievementDef, 27>& definitions,
    const std::map<std::string, std::string>& unlocked, const AchievementStats& stats);

}  // namespace kv
