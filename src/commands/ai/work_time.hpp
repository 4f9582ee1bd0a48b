#pragma once
// Texts about working time that the reviews put in front of the AI: weighted
// minutes as durations (a day counts 480 minutes), compact numbers, and the
// time-context paragraph that tells how much of today or this week is left.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "src/core/clock.hpp"
#include "src/period/period.hpp"

namespace kv {

struct EffectiveSchedule {
  std::int64_t start = 540;  // minutes after local midnight
  std::int64_t end = 1080;   // always after start
  std::array<bool, 7> workdays = {true, true, true, true, true, false, false};  // Monday first
  bool custom = false;       // the signed-in user's own schedule
};

std::string format_work_time_en(double weighted_minutes);  // "1d 1h 5min"
std::string format_work_time_zh(double weighted_minutes);  // "1天1小时5分"
std::string format_score_number(double value);             // "12", "7.5"
std::string format_remaining_en(std::int64_t minutes);     // "1h 30min"
std::string format_remaining_zh(std::int64_t minutes);     // "1小时30分"

// Only for `today` and `week`; absent for the periods that are over.
std::optional<std::string> build_time_context(AnalysisPeriod period, bool chinese,
                                              const LocalDateTime& now,
                                              const EffectiveSchedule& schedule);

}  // namespace kv
