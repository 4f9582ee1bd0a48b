/*
 * Tasks pass through here from a database row to a Task and on to JSON, either as a Json value or
 * as text appended to a buffer. The value texts are matched against one table whose index is the
 * enum's number, so the table and the enum must keep the same order. Both JSON writers must be
 * changed together to keep the same keys and order.
 */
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
  // The dereference relies on read_variant having accepted only texts from the same table.
  return *parse_task_value(text);
}

Task task_from_row(const db::Row& row) {
  Task t;
  std::string value = row.text("value");
  std::optional<TaskValue> parsed = parse_task_value(value);
  // An unknown value fails the whole read, since no weight could be chosen for it.
  if (!parsed) throw db::SqliteError(SQLITE_MISMATCH, "invalid task value: " + value);
  t.value = *parsed;
  t.score = row.integer("score");
  // Status is more lenient than value: any text other than "done" reads as pending.
  t.status = row.text("status") == "done" ? TaskStatus::Done : TaskStatus::Pending;
  t.id = row.text("id");
  t.project_id = row.text("project_id");
  t.name = row.text("name");
  t.description = row.text("description");
  t.created_at = row.text("created_at");
  t.updated_at = row.text("updated_at");
  t.completed_at = row.optional_text("completed_at");
  // A score of 30 on an important task gives 30 × 1.5 = 45.
  t.actual_score = static_cast<double>(t.score) * task_value_weight(t.value);
  return t;
}

Json to_json(const Task& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["projectId"] = t.project_id;
  j["name"] = t.name;
  j["description"] = t.description;
  j["value"] = task_value_text(t.value);
  j["score"] = t.score;
  j["status"] = task_status_text(t.status);
  j["createdAt"] = t.created_at;
  j["updatedAt"] = t.updated_at;
  j["completedAt"] = t.completed_at ? Json(*t.completed_at) : Json(nullptr);
  j["actualScore"] = t.actual_score;
  // The project keys are left out when absent, unlike completedAt, which is written as null.
  // task_from_row does not set them.
  if (t.project_name) j["projectName"] = *t.project_name;
  if (t.project_icon) j["projectIcon"] = *t.project_icon;
  return j;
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
