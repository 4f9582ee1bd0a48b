#pragma once
// An account's work schedule, as the page, the engine and the store exchange
// it, its one validity rule, and the two text rules of its stored form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/json.hpp"

namespace kv {

struct WorkScheduleData {
  std::vector<bool> workdays;  // Monday first; a valid schedule has seven
  std::string start;           // "HH:MM"
  std::string end;
  bool operator==(const WorkScheduleData&) const = default;
};

// The first rule a schedule breaks, checked in this order: seven flags, at
// least one working day, two valid times, end after start. The times are
// judged as they are; whoever trims does so first.
enum class WorkScheduleFault { DayCount, NoWorkday, Time, EndNotAfterStart };
std::optional<WorkScheduleFault> work_schedule_fault(const WorkScheduleData& data);

// Minutes after midnight of "HH:MM" (exactly five characters, hour at most
// 23, minute at most 59); absent for anything else. Callers trim first.
std::optional<std::int64_t> parse_hhmm(std::string_view text);

// The stored "1,1,1,1,1,0,0" form as exactly seven flags: a piece is a
// working day only when it trims to "1"; missing days are days off and
// pieces past the seventh are dropped, so any stored text reads.
std::vector<bool> parse_workdays(std::string_view text);

// Keys workdays, start, end.
Json to_json(const WorkScheduleData& data);
// All three keys required (or the array of three); nothing is validated
// here. Throws JsonReadError.
WorkScheduleData read_work_schedule_data(const Json& v);

}  // namespace kv
