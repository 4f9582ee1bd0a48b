#include "src/achievements/stats.hpp"

#include <algorithm>
#include <cmath>

#include "src/period/calendar.hpp"
#include "src/records/task.hpp"

namespace kv {

void AchievementTally::add_done_task(std::int64_t rank) {
  ++counted_.done;
  if (rank == 2) ++counted_.critical;
  if (rank >= 1) ++counted_.important_or_critical;
}

void AchievementTally::add_done_task(std::int64_t rank, std::string_view value, std::int64_t score,
                                     std::string day) {
  add_done_task(rank);
  TaskValue weight_of = parse_task_value(value).value_or(TaskValue::Normal);
  double weighted = static_cast<double>(score) * task_value_weight(weight_of);
  day_minutes_[std::move(day)] += weighted;
  counted_.total_minutes += weighted;
}

AchievementStats AchievementTally::finish(std::int64_t live_projects, std::int64_t core_projects,
                                          std::int64_t reports) const {
  AchievementStats s = counted_;
  s.live_projects = live_projects;
  s.core_projects = core_projects;
  s.reports = reports;
  std::unordered_set<std::string> done_days;
  for (const auto& [day, minutes] : day_minutes_) done_days.insert(day);
  s.best_day = best_day_minutes(day_minutes_);
  s.streak = current_streak_days(done_days);
  return s;
}

std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days) {
  if (done_days.empty()) return 0;
  Date day = local_today();
  if (!done_days.contains(format_day(day))) day = add_days(day, -1);
  std::int64_t count = 0;
  while (done_days.contains(format_day(day))) {
    ++count;
    day = add_days(day, -1);
  }
  return count;
}

double best_day_minutes(const std::unordered_map<std::string, double>& day_minutes) {
  double best = 0.0;
  for (const auto& [day, minutes] : day_minutes)
    if (!std::isnan(minutes)) best = std::max(best, minutes);
  return best;
}

}  // namespace kv
