#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/json.hpp"
#include "src/db/connection.hpp"

namespace kv {

enum class TaskValue { Normal, Important, Critical };
enum class TaskStatus { Pending, Done };

// The texts of the three values, in the enum's order, and their weights:
// weighted score = score × weight of its value; one score point is a minute.
inline constexpr std::array<std::string_view, 3> kTaskValueTexts = {"normal", "important",
                                                                    "critical"};
inline constexpr std::array<double, 3> kTaskValueWeights = {1.0, 1.5, 2.0};

// The one reading of a value text, stored or sent: exactly one of the three
// texts, letter case included. Any other text is absent, and each caller
// keeps its own rule for it (a refusal, a skipped row, or a normal task).
std::optional<TaskValue> parse_task_value(std::string_view text);

inline double task_value_weight(TaskValue v) { return kTaskValueWeights[static_cast<size_t>(v)]; }
const char* task_value_text(TaskValue v);
const char* task_status_text(TaskStatus s);
// Reads a JSON task value ("normal", "important", "critical").
TaskValue read_task_value(const Json& v);

struct Task {
  std::string id;
  std::string project_id;
  std::string name;
  std::string description;
  TaskValue value = TaskValue::Normal;
  std::int64_t score = 0;
  TaskStatus status = TaskStatus::Pending;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> completed_at;
  double actual_score = 0;
  std::optional<std::string> project_name;
  std::optional<std::string> project_icon;
};

// Reads the task columns of the current row by name (a join must list the
// task's own `name` before any other column of that name).
Task task_from_row(const db::Row& row);

Json to_json(const Task& task);
// The same written as JSON text in ASCII alone, appended to `out`: what
// dumping to_json with ensure_ascii set gives (see src/core/json_text.hpp).
void append_task_json(std::string& out, const Task& task);

}  // namespace kv
