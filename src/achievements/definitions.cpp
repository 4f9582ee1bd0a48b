/*
 * Holds the achievement table and evaluates its rows against the statistics passed in, keeping no
 * state between calls. The rule in reached() goes by a row's metric, comparing minutes as floating
 * point and counts as integers. The display values in progress() go by the row's kind first, so
 * metric and kind must fit each other in a row.
 */
#include "src/achievements/definitions.hpp"

namespace kv {
namespace {

using K = AchievementKind;
using C = AchievementCategory;
using M = AchievementMetric;

// Decides which of the two readers below reached() uses; a floating-point metric left out here
// would go to integer_metric.
bool metric_is_float(M metric) { return metric == M::TotalMinutes || metric == M::BestDay; }

// The two minute metrics give 0 here. With no default label, compilers can warn when a new metric
// has no case.
std::int64_t integer_metric(const AchievementStats& s, M metric) {
  switch (metric) {
    case M::Done: return s.done;
    case M::Critical: return s.critical;
    case M::ImportantOrCritical: return s.important_or_critical;
    case M::LiveProjects: return s.live_projects;
    case M::CoreProjects: return s.core_projects;
    case M::Reports: return s.reports;
    case M::Streak: return s.streak;
    case M::TotalMinutes:
    case M::BestDay: break;
  }
  return 0;
}

// Call it only for metrics that metric_is_float accepts: any other than TotalMinutes yields
// best_day.
double float_metric(const AchievementStats& s, M metric) {
  return metric == M::TotalMinutes ? s.total_minutes : s.best_day;
}

}  // namespace

// Icons are spelled as code points: two carry the variation selector U+FE0F.
const std::array<AchievementDef, 27> kAchievements = {{
    {"first_task", "\U0001F680", M::Done, 1, K::Count, C::Start},
    {"ten_tasks", "\u2728", M::Done, 10, K::Count, C::Start},
    {"one_hour", "\U0001F550", M::TotalMinutes, 60, K::Hours, C::Start},
    {"first_critical", "\U0001F3AF", M::Critical, 1, K::Binary, C::Start},
    {"first_live", "\U0001F6EB", M::LiveProjects, 1, K::Binary, C::Start},
    {"first_review", "\U0001F50D", M::Reports, 1, K::Binary, C::Start},
    {"streak_3", "\U0001F331", M::Streak, 3, K::Days, C::Start},
    {"fifty_tasks", "\U0001F4DA", M::Done, 50, K::Count, C::Milestone},
    {"hundred_tasks", "\U0001F4AF", M::Done, 100, K::Count, C::Milestone},
    {"ten_hours", "\U0001F559", M::TotalMinutes, 600, K::Hours, C::Milestone},
    {"fifty_hours", "\u23F3", M::TotalMinutes, 3000, K::Hours, C::Milestone},
    {"hundred_hours", "\U0001F570\uFE0F", M::TotalMinutes, 6000, K::Hours, C::Milestone},
    {"ten_reviews", "\U0001F916", M::Reports, 10, K::Reviews, C::Milestone},
    {"fifty_reviews", "\U0001F4C8", M::Reports, 50, K::Reviews, C::Milestone},
    {"fifty_important", "\U0001F31F", M::ImportantOrCritical, 50, K::Count, C::Milestone},
    {"five_live", "\U0001F680", M::LiveProjects, 5, K::Count, C::Milestone},
    {"first_core", "\u2B50", M::CoreProjects, 1, K::Binary, C::Milestone},
    {"streak_5", "\U0001F525", M::Streak, 5, K::Days, C::Habit},
    {"day_480", "\u26A1", M::BestDay, 480, K::Score, C::Habit},
    {"day_576", "\U0001F30A", M::BestDay, 576, K::Score, C::Habit},
    {"day_720", "\u2600\uFE0F", M::BestDay, 720, K::Score, C::Habit},
    {"day_960", "\U0001F3C3", M::BestDay, 960, K::Score, C::Habit},
    {"five_hundred_tasks", "\U0001F3C5", M::Done, 500, K::Count, C::Depth},
    {"thousand_tasks", "\U0001F451", M::Done, 1000, K::Count, C::Depth},
    {"five_hundred_hours", "\U0001F5FB", M::TotalMinutes, 30000, K::Hours, C::Depth},
    {"thousand_hours", "\U0001F3D4\uFE0F", M::TotalMinutes, 60000, K::Hours, C::Depth},
    {"hundred_reviews", "\U0001F9E0", M::Reports, 100, K::Reviews, C::Depth},
}};

const char* kind_name(AchievementKind kind) {
  switch (kind) {
    case K::Count: return "count";
    case K::Hours: return "hours";
    case K::Days: return "days";
    case K::Score: return "score";
    case K::Reviews: return "reviews";
    case K::Binary: return "binary";
  }
  // Only a value outside the enumerators gets here.
  return "binary";
}

const char* category_name(AchievementCategory category) {
  switch (category) {
    case C::Start: return "start";
    case C::Milestone: return "milestone";
    case C::Habit: return "habit";
    case C::Depth: return "depth";
  }
  return "start";
}

// The threshold itself counts as reached, and fractions are not rounded: ten_hours (600) is still
// unmet at 599.5 minutes and met at 600.
bool AchievementDef::reached(const AchievementStats& stats) const {
  // A NaN compares false, so it never reaches a threshold.
  if (metric_is_float(metric))
    return float_metric(stats, metric) >= static_cast<double>(threshold);
  return integer_metric(stats, metric) >= threshold;
}

std::optional<AchievementProgress> AchievementDef::progress(const AchievementStats& stats) const {
  auto target = static_cast<double>(threshold);
  switch (kind) {
    case K::Binary: return std::nullopt;
    // Reads total_minutes whatever the metric says, so this kind suits TotalMinutes rows only. For
    // ten_hours, 90 minutes give 1.5 of 10.
    case K::Hours: return AchievementProgress{stats.total_minutes / 60.0, target / 60.0};
    // Bound to best_day in the same way, but left in minutes: for day_480, a best day of 500 gives
    // 500 of 480.
    case K::Score: return AchievementProgress{stats.best_day, target};
    case K::Count:
    case K::Days:
    case K::Reviews:
      // A minute metric paired with one of these kinds would show 0 as its current value.
      return AchievementProgress{static_cast<double>(integer_metric(stats, metric)), target};
  }
  return std::nullopt;
}

// Returns null for an unknown id, otherwise a pointer into the constant table, which the caller
// must not delete. The first match wins, so a duplicate id would hide the later row.
const AchievementDef* find_achievement(std::string_view id) {
  for (const auto& def : kAchievements)
    if (def.id == id) return &def;
  return nullptr;
}

}  // namespace kv
