#pragma once
// The statistics every achievement rule is decided from, computed afresh from
// the whole database each time they are needed.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "src/db/connection.hpp"

namespace kv {

struct AchievementStats {
  std::int64_t done = 0;                   // tasks with status done
  double total_minutes = 0.0;              // weighted minutes of done tasks with a completion time
  std::int64_t critical = 0;               // done tasks of value critical
  std::int64_t important_or_critical = 0;  // done tasks of value important or critical
  std::int64_t live_projects = 0;
  std::int64_t core_projects = 0;
  std::int64_t reports = 0;                // stored period reviews
  std::int64_t streak = 0;                 // consecutive days with done work, see below
  double best_day = 0.0;                   // weighted minutes of the best single day
};

// Reads tasks, projects and analysis_reports; writes nothing. The caller holds
// the Db lock. Throws db::SqliteError.
AchievementStats compute_achievement_stats(db::Connection& conn);

// Consecutive days with done work ending today, or yesterday when today has
// none yet, counted on the local calendar. Days are "%Y-%m-%d" texts.
std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days);

// The largest day total, at least 0.0; NaN entries are passed over.
double best_day_minutes(const std::unordered_map<std::string, double>& day_minutes);

}  // namespace kv
