#pragma once
// The achievement list command.
#include <vector>

#include "src/achievements/achievement_list.hpp"
#include "src/core/errors.hpp"
#include "src/db/db.hpp"

namespace kv {

// A failure of the list: the lock text or the database's own message.
class AchievementError : public CommandError {
 public:
  using CommandError::CommandError;
};

// A poisoned lock gives "数据库锁获取失败", a database error its own message;
// both as AchievementError.
std::vector<AchievementView> get_system_achievements(db::Db& state);

}  // namespace kv
