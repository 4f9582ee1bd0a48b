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

// The counts the statistics take from single statements.
struct AchievementCounts {
  std::int64_t done = 0;
  std::int64_t critical = 0;
  std::int64_t important_or_critical = 0;
  std::int64_t live_projects = 0;
  std::int64_t core_projects = 0;
  std::int64_t reports = 0;
};

// Adds the day figures up from the done tasks that have a completion time,
// handed in one at a time as their rows are read, so a store of any size is
// never held whole.
class AchievementTally {
 public:
  AchievementTally() = default;
  // It keeps a pointer into its own day map.
  AchievementTally(const AchievementTally&) = delete;
  AchievementTally& operator=(const AchievementTally&) = delete;

  // A done task completed on `day` (the first ten characters of its
  // completion time). A value text outside the three weighs like normal.
  void add_done_day(std::string_view value, std::int64_t score, std::string_view day);

  // The statistics of the days added, with the counts.
  AchievementStats finish(const AchievementCounts& counts) const;

 private:
  double total_minutes_ = 0.0;
  std::unordered_map<std::string, double> day_minutes_;
  // The entry of the last day added: rows come in runs of one day, which
  // then add to it without a look-up (the same additions in the same order).
  std::pair<const std::string, double>* last_day_ = nullptr;
};

// Consecutive days with done work ending today, or yesterday when today has
// none yet, counted on the local calendar. Days are "%Y-%m-%d" texts.
std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days);

// The largest day total, at least 0.0; NaN entries are passed over.
double best_day_minutes(const std::unordered_map<std::string, double>& day_minutes);

}  // namespace kv
