#include "src/records/task.hpp"

#include "src/core/json_text.hpp"

namespace kv {

std::optional<TaskValue> parse_task_value(std::string_view text) {
  for (size_t i = 0; i < kTaskValueTexts.size(); ++i)
    if (text == kTaskValueTexts[i]) return static_cast<TaskValue>(i);
  return std::nullopt;
}

const char* task_value_text(TaskValue v) {
  // The texts are literals, so their data ends in a NUL.
  return kTaskValueTexts[static_cast<size_t>(v)].data();
}

const char* task_status_text(TaskStatus s) { return s == TaskStatus::Done ? "done" : "pending"; }

TaskValue read_task_value(const Json& v) {
  std::string text = read_variant(v, {kTaskValueTexts.begin(), kTaskValueTexts.end()}, true);
  return *parse_task_value(text);
}

Task task_from_row(const db::Row& row) {
  Task t;
  std::string value = row.text("value");
  std::optional<TaskValue> parsed = parse_task_value(value);
  if (!parsed) throw db::SqliteError(SQLITE_MISMATCH, "invalid task value: " + value);
  t.value = *parsed;
  t.score = row.integer("score");
  t.status = row.text("status") == "done" ? TaskStatus::Done : TaskStatus::Pending;
  t.id = row.text("id");
  t.project_id = row.text("project_id");
  t.name = row.text("name");
  t.description = row.text("description");
  t.created_at = row.text("created_at");
  t.updated_at = row.text("updated_at");
  t.completed_at = row.optional_text("completed_at");
  t.actual_score = static_cast<double>(t.score) * task_value_weight(t.value);
  return t;
}

Json moved_task_json(Task& t) {
  Json j(Json::value_t::object);
  auto& members = j.get_ref<Json::object_t&>();
  // Sized once, as growing the map would copy the members already in it; the
  // keys are distinct, so they are appended without the map's look-up.
  members.reserve(11 + (t.project_name ? 1 : 0) + (t.project_icon ? 1 : 0));
  members.emplace_back("id", std::move(t.id));
  members.emplace_back("projectId", std::move(t.project_id));
  members.emplace_back("name", std::move(t.name));
  members.emplace_back("description", std::move(t.description));
  members.emplace_back("value", task_value_text(t.value));
  members.emplace_back("score", t.score);
  members.emplace_back("status", task_status_text(t.status));
  members.emplace_back("createdAt", std::move(t.created_at));
  members.emplace_back("updatedAt", std::move(t.updated_at));
  members.emplace_back("completedAt",
                       t.completed_at ? Json(std::move(*t.completed_at)) : Json(nullptr));
  members.emplace_back("actualScore", t.actual_score);
  if (t.project_name) members.emplace_back("projectName", std::move(*t.project_name));
  if (t.project_icon) members.emplace_back("projectIcon", std::move(*t.project_icon));
  return j;
}

Json to_json(const Task& t) {
  Task copy = t;
  return moved_task_json(copy);
}

void append_task_json(std::string& out, const Task& t) {
  JsonObjectText task(out);
  task.text("id", t.id)
      .text("projectId", t.project_id)
      .text("name", t.name)
      .text("description", t.description)
      .text("value", task_value_text(t.value))
      .number("score", t.score)
      .text("status", task_status_text(t.status))
      .text("createdAt", t.created_at)
      .text("updatedAt", t.updated_at)
      .optional_text("completedAt", t.completed_at)
      .number("actualScore", t.actual_score);
  if (t.project_name) task.text("projectName", *t.project_name);
  if (t.project_icon) task.text("projectIcon", *t.project_icon);
  task.close();
}

}  // namespace kv
