/*
 * Turns a stored schedule into minutes after midnight; an absent or faulty one gives the complete
 * default, never a mix with its valid fields.
 */
#include "src/commands/ai/work_schedule.hpp"

#include <algorithm>

namespace kv {

EffectiveSchedule effective_schedule(const std::optional<WorkScheduleData>& stored) {
  if (!stored || work_schedule_fault(*stored)) return {};
  EffectiveSchedule s;
  // The fault check above has to come first: it vouches for both times, and 09:30 then becomes
  // 570.
  s.start = *parse_hhmm(stored->start);
  s.end = *parse_hhmm(stored->end);
  std::copy(stored->workdays.begin(), stored->workdays.end(), s.workdays.begin());
  s.custom = true;
  return s;
}

}  // namespace kv
