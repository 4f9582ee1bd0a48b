/*
 * Reads the argument records of commands from JSON. Each reader describes its record as a shape of
 * key names with flags for the required ones, and read_record() calls back with a key's index and
 * value, which the switch stores through a typed reader. The indexes follow the order of the names
 * in the shape, so reordering the names means reordering the cases. A field the callback is not
 * called for keeps its initial value from the struct.
 */
#include "src/records/command_inputs.hpp"

namespace kv {
namespace {

// Both task inputs are the same struct; only `type_name`, which goes into the shape, tells them
// apart.
CreateTaskInput read_task_input(const Json& v, std::string_view type_name) {
  CreateTaskInput in;
  RecordShape shape{type_name,
                    {"projectId", "name", "description", "value", "score"},
                    {true, true, false, true, true},
                    5};
  read_record(v, shape, [&](size_t i, const Json& f) {
    switch (i) {
      case 0: in.project_id = read_text(f); break;
      case 1: in.name = read_text(f); break;
      // `description` is the one key of the five not marked as required.
      case 2: in.description = read_optional_text(&f); break;
      case 3: in.value = read_task_value(f); break;
      default: in.score = read_i64(f); break;
    }
  });
  return in;
}

}  // namespace

CreateTaskInput read_create_task_input(const Json& v) { return read_task_input(v, "CreateTaskInput"); }
UpdateTaskInput read_update_task_input(const Json& v) { return read_task_input(v, "UpdateTaskInput"); }

ProjectInput read_project_input(const Json& v) {
  ProjectInput in;
  RecordShape shape{"ProjectInput", {"name", "icon", "description"}, {true, false, false}, 3};
  read_record(v, shape, [&](size_t i, const Json& f) {
    switch (i) {
      case 0: in.name = read_text(f); break;
      case 1: in.icon = read_optional_text(&f); break;
      // The last key of a shape has no case number, so a key appended to the list would fall in
      // here until it gets its own case.
      default: in.description = read_optional_text(&f); break;
    }
  });
  return in;
}

CropInput read_crop_input(const Json& v) {
  CropInput in;
  RecordShape shape{"CropInput", {"sx", "sy", "sw", "sh"}, {true, true, true, true}, 4};
  read_record(v, shape, [&](size_t i, const Json& f) {
    double d = read_f64(f);
    (i == 0 ? in.sx : i == 1 ? in.sy : i == 2 ? in.sw : in.sh) = d;
  });
  return in;
}

SetDeepSeekConfigInput read_set_deepseek_config_input(const Json& v) {
  SetDeepSeekConfigInput in;
  RecordShape shape{"SetDeepSeekConfigInput",
                    {"apiKey", "baseUrl", "model", "provider"},
                    {false, true, true, false},
                    3};
  read_record(v, shape, [&](size_t i, const Json& f) {
    switch (i) {
      case 0: in.api_key = read_optional_text(&f); break;
      case 1: in.base_url = read_text(f); break;
      case 2: in.model = read_text(f); break;
      default: in.provider = read_optional_text(&f); break;
    }
  });
  return in;
}

}  // namespace kv
