#pragma once
// The achievement statistics read from the stores that own their tables:
// projects, tasks and the period reviews.
#include "src/achievements/stats.hpp"
#include "src/db/connection.hpp"

namespace kv {

// Reads tasks, projects and analysis_reports; writes nothing. The caller holds
// the Db lock. Throws db::SqliteError.
AchievementStats read_achievement_stats(db::Connection& conn);

}  // namespace kv
