#pragma once
// The account's work schedule: which weekdays are working days and when the
// working day starts and ends.
#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/records/work_schedule.hpp"

namespace kv::qor {

// The stored schedule, or null when the account has none.
Json qor_get_work_schedule(const QorBridge& bridge);
// Checked by the store (seven days, one working day, two HH:MM times, end
// after start); a broken rule fails with its bare key and stores nothing.
void qor_set_work_schedule(const QorBridge& bridge, const WorkScheduleData& data);

}  // namespace kv::qor
