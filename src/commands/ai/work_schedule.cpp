#include "src/commands/ai/work_schedule.hpp"

#include <algorithm>

namespace kv {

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
