#pragma once
// Every statement on the `system_achievements` table, save the backup's bulk
// copies. Each runs on the locked connection and throws db::SqliteError.
#include <map>
#include <string>

#include "src/db/connection.hpp"

namespace kv {

// Unlock time by achievement id, as stored (ids no definition has included).
std::map<std::string, std::string> unlocked_achievements(db::Connection& conn);

bool achievement_stored(db::Connection& conn, const std::string& id);

// Stores the unlock; it commits on its own.
void store_achievement_unlock(db::Connection& conn, const std::string& id,
                              const std::string& unlocked_at);

}  // namespace kv
