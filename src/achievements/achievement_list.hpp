#pragma once
// The achievement list: all 27 achievements with their unlock time and
// current progress. Reading it never unlocks anything.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/achievements/definitions.hpp"
#include "src/core/errors.hpp"
#include "src/core/json.hpp"
#include "src/db/db.hpp"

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

// A failure of the list: the lock text or the database's own message.
class AchievementError : public CommandError {
 public:
  using CommandError::CommandError;
};

// One entry per definition, in table order; ids in `unlocked` that no
// definition has are not listed.
std::vector<AchievementView> build_achievement_list(
    const std::array<AchievementDef, 27>& definitions,
    const std::map<std::string, std::string>& unlocked, const AchievementStats& stats);

// The command body. A poisoned lock gives "数据库锁获取失败", a database error
// its own message; both as AchievementError.
std::vector<AchievementView> get_system_achievements(db::Db& state);

}  // namespace kv
