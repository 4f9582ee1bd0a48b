#pragma once
// The work schedule a period review measures the remaining time against.
// It is usable by the same rule the work-schedule store checks a save with.
#include <optional>

#include "src/ai/qor_review_services.hpp"
#include "src/commands/ai/work_time.hpp"
#include "src/records/work_schedule.hpp"

namespace kv {

// The signed-in user's schedule when it is usable (seven flags, at least one
// workday, two valid times, start before end), else Monday to Friday 09:00 to
// 18:00.
EffectiveSchedule effective_schedule(const std::optional<WorkScheduleData>& stored);

}  // namespace kv
