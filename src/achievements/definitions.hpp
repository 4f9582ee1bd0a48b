#pragma once
// The 27 system achievements. Rules and progress are pure functions of the
// statistics; the table order is the order of unlocking, of the unlock event
// and of the achievement list.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "src/achievements/stats.hpp"

namespace kv {

enum class AchievementKind { Count, Hours, Days, Score, Reviews, Binary };
enum class AchievementCategory { Start, Milestone, Habit, Depth };

const char* kind_name(AchievementKind kind);
const char* category_name(AchievementCategory category);

struct AchievementProgress {
  double current;  // never clamped: may pass the target
  double target;
};

// The statistic an achievement's rule compares with its threshold.
enum class AchievementMetric {
  Done,
  TotalMinutes,
  Critical,
  ImportantOrCritical,
  LiveProjects,
  CoreProjects,
  Reports,
  Streak,
  BestDay,
};

struct AchievementDef {
  std::string_view id;
  std::string_view icon;
  AchievementMetric metric;
  // In the metric's own unit: minutes for TotalMinutes and BestDay.
  std::int64_t threshold;
  AchievementKind kind;
  AchievementCategory category;

  bool reached(const AchievementStats& stats) const;
  // Absent for binary achievements. Hours are weighted minutes / 60.
  std::optional<AchievementProgress> progress(const AchievementStats& stats) const;
};

extern const std::array<AchievementDef, 27> kAchievements;

// Exact, case-sensitive look-up.
const AchievementDef* find_achievement(std::string_view id);

}  // namespace kv
