#pragma once
// The work schedule a period review measures the remaining time against.
#include <cstdint>
#include <optional>
#include <string_view>

#include "src/ai/qor_review_services.hpp"
#include "src/commands/ai/work_time.hpp"

namespace kv {

// Minutes after midnight of "HH:MM" (exactly five characters, hour at most
// 23, minute at most 59); absent for anything else.
std::optional<std::int64_t> parse_hhmm(std::string_view text);

// The signed-in user's schedule when it is usable (seven flags, at least one
// workday, two valid times, start before end), else Monday to Friday 09:00 to
// 18:00.
EffectiveSchedule effective_schedule(const std::optional<WorkSchedule>& stored);

}  // namespace kv
