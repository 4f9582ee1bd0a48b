#pragma once
#include <string>

#include "src/core/errors.hpp"

namespace kv {

// A schedule refused before it is stored. Its text is a key the page
// translates.
class WorkScheduleError : public CommandError {
 public:
  static WorkScheduleError invalid_days() { return WorkScheduleError("work_schedule.invalid_days"); }
  static WorkScheduleError no_workdays() { return WorkScheduleError("work_schedule.no_workdays"); }
  static WorkScheduleError invalid_time() { return WorkScheduleError("work_schedule.invalid_time"); }
  static WorkScheduleError end_not_after_start() {
    return WorkScheduleError("work_schedule.end_not_after_start");
  }

 private:
  explicit WorkScheduleError(const std::string& key) : CommandError(key) {}
};

}  // namespace kv
