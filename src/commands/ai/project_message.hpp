#pragma once
// The user message of a project review: the project's total and its most
// recent done tasks with their weighted scores.
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct ReviewRecord {
  std::string name;
  std::string value;  // "normal", "important" or "critical"
  std::int64_t score = 0;
};

struct ProjectRecord {
  std::string project_name;
  std::string today_key;
  double total = 0;                   // weighted minutes of all done tasks
  std::vector<ReviewRecord> records;  // oldest completion first
  std::string profile;                // the personalization's profile text, may be empty
};

std::string build_project_user_message(const ProjectRecord& record, bool chinese);

}  // namespace kv
