#pragma once
// Every statement on the `system_achievements` table, the backup's part
// included. Each runs on the locked connection and throws db::SqliteError.
#include <map>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// Unlock time by achievement id, as stored (ids no definition has included).
std::map<std::string, std::string> unlocked_achievements(db::Connection& conn);

bool achievement_stored(db::Connection& conn, const std::string& id);

// Stores the unlock; it commits on its own.
void store_achievement_unlock(db::Connection& conn, const std::string& id,
                              const std::string& unlocked_at);

// The backup's part: every row as stored, one archived unlock (an
// achievement unlocked here already keeps its own time), and clearing the
// table.
std::vector<SystemAchievementRow> read_achievement_rows(db::Connection& conn);
void import_achievement_row(db::Connection& conn, const SystemAchievementRow& row);
void clear_achievement_rows(db::Connection& conn);

}  // namespace kv
