#include "src/commands/ai/work_schedule.hpp"

#include <algorithm>
#include <cctype>

namespace kv {
namespace {

std::optional<int> two_digits(std::string_view s) {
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
  return *hour * 60 + *minute;
}

EffectiveSchedule effective_schedule(const std::optional<WorkSchedule>& stored) {
  if (!stored || stored->workdays.size() != 7) return {};
  if (std::none_of(stored->workdays.begin(), stored->workdays.end(), [](bool d) { return d; }))
    return {};
  std::optional<std::int64_t> start = parse_hhmm(stored->start);
  std::optional<std::int64_t> end = parse_hhmm(stored->end);
  if (!start || !end || *start >= *end) return {};
  EffectiveSchedule s;
  s.start = *start;
  s.end = *end;
  std::copy(stored->workdays.begin(), stored->workdays.end(), s.workdays.begin());
  s.custom = true;
  return s;
}

}  // namespace kv
