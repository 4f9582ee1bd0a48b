#pragma once
// The statistics every achievement rule is decided from, computed afresh from
// the whole store each time they are needed. The stores read the rows
// (src/commands/achievements/achievement_stats.hpp); this adds them up.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

// Adds the statistics up from the done tasks, handed in one at a time as
// their rows are read, so a store of any size is never held whole. `rank` is
// 2 for a critical task, 1 for an important one and 0 otherwise.
class AchievementTally {
 public:
  // A done task without a completion time: counted, but on no day.
  void add_done_task(std::int64_t rank);
  // A done task completed on `day` (the first ten characters of its
  // completion time). A value text outside the three weighs like normal.
  void add_done_task(std::int64_t rank, std::string_view value, std::int64_t score, std::string day);

  // The statistics of the tasks added, with the counts read elsewhere.
  AchievementStats finish(std::int64_t live_projects, std::int64_t core_projects,
                          std::int64_t reports) const;

 private:
  AchievementStats counted_;
  std::unordered_map<std::string, double> day_minutes_;
};

// Consecutive days with done work ending today, or yesterday when today has
// none yet, counted on the local calendar. Days are "%Y-%m-%d" texts.
std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days);

// The largest day total, at least 0.0; NaN entries are passed over.
double best_day_minutes(const std::unordered_map<std::string, double>& day_minutes);

}  // namespace kv
