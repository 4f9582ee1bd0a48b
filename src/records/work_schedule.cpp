/*
 * Work schedules are checked, read from their stored day text and converted to and from JSON.
 * Reading JSON checks types only, so a caller that needs a usable schedule must also ask
 * work_schedule_fault.
 */
#include "src/records/work_schedule.hpp"

#include <algorithm>
#include <cctype>

#include "src/core/text.hpp"

namespace kv {
namespace {

std::optional<int> two_digits(std::string_view s) {
  // The casts matter because isdigit is undefined for negative values, which a plain char may hold
  // for bytes outside ASCII.
  if (s.size() != 2 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
      !std::isdigit(static_cast<unsigned char>(s[1])))
    return std::nullopt;
  return (s[0] - '0') * 10 + (s[1] - '0');
}

}  // namespace

std::optional<std::int64_t> parse_hhmm(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  std::optional<int> hour = two_digits(text.substr(0, 2));
  std::optional<int> minute = two_digits(text.substr(3, 2));
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  // "09:30" gives 9 × 60 + 30 = 570.
  return *hour * 60 + *minute;
}

std::optional<WorkScheduleFault> work_schedule_fault(const WorkScheduleData& data) {
  if (data.workdays.size() != 7) return WorkScheduleFault::DayCount;
  if (std::none_of(data.workdays.begin(), data.workdays.end(), [](bool d) { return d; }))
    return WorkScheduleFault::NoWorkday;
  std::optional<std::int64_t> start = parse_hhmm(data.start);
  std::optional<std::int64_t> end = parse_hhmm(data.end);
  if (!start || !end) return WorkScheduleFault::Time;
  // Equal times are refused too, and so is a span over midnight: 22:00 to 06:00 compares 1320 with
  // 360.
  if (*start >= *end) return WorkScheduleFault::EndNotAfterStart;
  return std::nullopt;
}

std::vector<bool> parse_workdays(std::string_view text) {
  std::vector<bool> days;
  size_t from = 0;
  // Each round reads one piece up to the next comma. "1, 1,0" gives on, on, off and is then padded
  // with four days off; an empty text gives seven days off.
  while (days.size() < 7) {
    size_t comma = text.find(',', from);
    std::string_view piece = text.substr(from, comma == std::string_view::npos ? text.npos : comma - from);
    days.push_back(trim_unicode(piece) == "1");
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  days.resize(7, false);
  return days;
}

Json to_json(const WorkScheduleData& data) {
  Json days = Json::array();
  // The loop copies to a plain bool because vector<bool> yields proxy objects, not real bools.
  for (bool d : data.workdays) days.push_back(d);
  Json out = Json::object();
  out["workdays"] = days;
  out["start"] = data.start;
  out["end"] = data.end;
  return out;
}

WorkScheduleData read_work_schedule_data(const Json& v) {
  WorkScheduleData data;
  RecordShape shape{"WorkScheduleData", {"workdays", "start", "end"}, {true, true, true}, 3};
  read_record(v, shape, [&](size_t i, const Json& f) {
    switch (i) {
      case 0:
        if (!f.is_array()) throw_invalid_type(f, "a sequence");
        // Clearing first makes the flags come from this array alone, however many it holds.
        data.workdays.clear();
        for (const Json& day : f) data.workdays.push_back(read_bool(day));
        break;
      case 1: data.start = read_text(f); break;
      default: data.end = read_text(f); break;
    }
  });
  return data;
}

}  // namespace kv
