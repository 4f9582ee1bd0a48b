/*
 * Keeps weighted minutes and a task count for each day and turns them into the figures
 * achievements are judged by. Adding and removing weigh a task through the same helper, so equal
 * arguments give equal amounts. Finishing only reads the tally, which can go on changing
 * afterwards.
 */
#include "src/achievements/stats.hpp"

#include <algorithm>
#include <cmath>

#include "src/period/calendar.hpp"
#include "src/records/task.hpp"

namespace kv {

double AchievementTally::weighted(std::string_view value, std::int64_t score) {
  TaskValue weight_of = parse_task_value(value).value_or(TaskValue::Normal);
  double minutes = static_cast<double>(score) * task_value_weight(weight_of);
  // Grows on removals as well: a score of 10 at weight 1.5, added and then removed, leaves a total
  // of 0 but 30 here.
  handled_minutes_ += std::abs(minutes);
  return minutes;
}

void AchievementTally::add_done_day(std::string_view value, std::int64_t score,
                                    std::string_view day) {
  double minutes = weighted(value, score);
  // Map entries keep their address when the table grows, so this pointer holds until its own entry
  // is erased.
  if (last_day_ == nullptr || last_day_->first != day)
    last_day_ = &*days_.try_emplace(std::string(day)).first;
  last_day_->second.minutes += minutes;
  ++last_day_->second.tasks;
  total_minutes_ += minutes;
}

bool AchievementTally::remove_done_day(std::string_view value, std::int64_t score,
                                       std::string_view day) {
  auto entry = days_.find(std::string(day));
  // Leaving before the weighing keeps every sum untouched on a miss.
  if (entry == days_.end()) return false;
  double minutes = weighted(value, score);
  entry->second.minutes -= minutes;
  total_minutes_ -= minutes;
  if (--entry->second.tasks == 0) {
    // The pointer must go before the entry does, or the next add would read freed memory.
    if (last_day_ == &*entry) last_day_ = nullptr;
    days_.erase(entry);
  }
  return true;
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
  for (const auto& [day, figures] : days_) done_days.insert(day);
  s.best_day = best_day_minutes(days_);
  s.streak = current_streak_days(done_days);
  return s;
}

std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days) {
  if (done_days.empty()) return 0;
  Date day = local_today();
  // With only yesterday and the day before present the streak is 2; with both today and yesterday
  // absent it is 0.
  if (!done_days.contains(format_day(day))) day = add_days(day, -1);
  std::int64_t count = 0;
  while (done_days.contains(format_day(day))) {
    ++count;
    day = add_days(day, -1);
  }
  return count;
}

double best_day_minutes(const DayTotals& days) {
  double best = 0.0;
  for (const auto& [day, figures] : days)
    if (!std::isnan(figures.minutes)) best = std::max(best, figures.minutes);
  return best;
}

}  // namespace kv
