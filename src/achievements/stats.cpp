#include "src/achievements/stats.hpp"

#include <algorithm>
#include <cmath>

#include "src/period/calendar.hpp"
#include "src/records/task.hpp"

namespace kv {

void AchievementTally::add_done_day(std::string_view value, std::int64_t score,
                                    std::string_view day) {
  TaskValue weight_of = parse_task_value(value).value_or(TaskValue::Normal);
  double weighted = static_cast<double>(score) * task_value_weight(weight_of);
  if (last_day_ == nullptr || last_day_->first != day)
    last_day_ = &*day_minutes_.try_emplace(std::string(day), 0.0).first;
  last_day_->second += weighted;
  total_minutes_ += weighted;
}

AchievementStats AchievementTally::finish(const AchievementCounts& counts) const {
  AchievementStats s;
  s.done = counts.done;
  s.critical = counts.critical;
  s.important_or_critical = counts.important_or_critical;
  s.live_projects = counts.live_projects;
  s.core_projects = counts.core_projects;
  s.reports = counts.reports;
  s.total_minutes = total_minutes_;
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
