#pragma once
// The user message of a period review: a Markdown record of the period's
// totals, the time still left, the projects involved and every done task.
#include <optional>
#include <string>
#include <vector>

#include "src/period/period.hpp"
#include "src/records/project.hpp"
#include "src/records/task.hpp"

namespace kv {

struct PeriodRecord {
  AnalysisPeriod period;
  std::string key;
  std::vector<Task> tasks;  // earliest completion first
  double total = 0;         // weighted minutes
  std::vector<ProjectBrief> briefs;  // by ascending project id
  std::optional<std::string> time_context;
  std::string profile;  // the personalization's profile text, may be empty
};

std::string build_period_user_message(const PeriodRecord& record, bool chinese);

}  // namespace kv
