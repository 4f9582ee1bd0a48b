#pragma once
// The achievement statistics read from the stores that own their tables:
// projects, tasks and the period reviews.
#include "src/achievements/stats.hpp"
#include "src/db/connection.hpp"

namespace kv {

// Which figures to read. The task figures take a pass over every done task;
// the others are single counts.
enum class StatsScope {
  All,
  // Live and core projects and reports only; the task figures stay 0.
  ProjectsAndReports,
};

// Reads tasks, projects and analysis_reports; writes nothing. The caller holds
// the Db lock. Throws db::SqliteError.
AchievementStats read_achievement_stats(db::Connection& conn, StatsScope scope = StatsScope::All);

}  // namespace kv
