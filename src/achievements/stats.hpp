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

// One day's done work: its weighted minutes and how many tasks they come from.
struct DayFigures {
  double minutes = 0.0;
  std::int64_t tasks = 0;
};
using DayTotals = std::unordered_map<std::string, DayFigures>;

// Adds the day figures up from the done tasks that have a completion time,
// handed in one at a time as their rows are read, so a store of any size is
// never held whole. A tally can also be kept and brought up to date as single
// tasks come and go.
class AchievementTally {
 public:
  AchievementTally() = default;
  // It keeps a pointer into its own day map.
  AchievementTally(const AchievementTally&) = delete;
  AchievementTally& operator=(const AchievementTally&) = delete;

  // A done task completed on `day` (the first ten characters of its
  // completion time). A value text outside the three weighs like normal.
  void add_done_day(std::string_view value, std::int64_t score, std::string_view day);
  // Takes back what add_done_day added for the same figures; a day goes once
  // its last task has gone. False when no task of that day was added.
  bool remove_done_day(std::string_view value, std::int64_t score, std::string_view day);

  // Whether every sum held is exact: each is a whole number of half minutes
  // (whole-number scores times 1, 1.5 or 2) far below the 2^53 where doubles
  // start to round, so the order tasks came in and went out cannot change
  // any figure. A tally brought up to date task by task then equals a fresh
  // one to the last bit.
  bool sums_exact() const { return handled_minutes_ < 0x1p51; }

  // The statistics of the days added, with the counts.
  AchievementStats finish(const AchievementCounts& counts) const;

 private:
  double weighted(std::string_view value, std::int64_t score);

  double total_minutes_ = 0.0;
  // Every weighted figure added or taken back, without its sign: a bound on
  // every sum held (see sums_exact).
  double handled_minutes_ = 0.0;
  DayTotals days_;
  // The entry of the last day added: rows come in runs of one day, which
  // then add to it without a look-up (the same additions in the same order).
  DayTotals::value_type* last_day_ = nullptr;
};

// Consecutive days with done work ending today, or yesterday when today has
// none yet, counted on the local calendar. Days are "%Y-%m-%d" texts.
std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days);

// The largest day total, at least 0.0; NaN entries are passed over.
double best_day_minutes(const DayTotals& days);

}  // namespace kv
