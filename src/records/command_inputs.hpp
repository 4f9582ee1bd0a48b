#pragma once
// The argument records that app commands receive under the key `input`. They
// check JSON types only; trimming and range checks belong to the commands.
#include <cstdint>
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/records/task.hpp"

namespace kv {

struct CreateTaskInput {
  std::string project_id;
  std::string name;
  std::optional<std::string> description;
  TaskValue value = TaskValue::Normal;
  std::int64_t score = 0;
};
using UpdateTaskInput = CreateTaskInput;

struct ProjectInput {
  std::string name;
  std::optional<std::string> icon;
  std::optional<std::string> description;
};

struct CropInput {
  double sx = 0, sy = 0, sw = 0, sh = 0;
};

struct SetDeepSeekConfigInput {
  std::optional<std::string> api_key;
  std::string base_url;
  std::string model;
  std::optional<std::string> provider;
};

CreateTaskInput read_create_task_input(const Json& v);
UpdateTaskInput read_update_task_input(const Json& v);
ProjectInput read_project_input(const Json& v);
CropInput read_crop_input(const Json& v);
SetDeepSeekConfigInput read_set_deepseek_config_input(const Json& v);

}  // namespace kv
