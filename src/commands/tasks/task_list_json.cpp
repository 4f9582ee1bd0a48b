/*
 * Turns a list of task records into the page's array by draining them: tasks_to_json owns its
 * vector and hands each element by reference to moved_task_json, which takes the texts away.
 */
#include "src/commands/tasks/task_list_json.hpp"

namespace kv {

Json moved_task_json(Task& t) {
  Json j(Json::value_t::object);
  auto& members = j.get_ref<Json::object_t&>();
  // Eleven members are unconditional; a task with a project name but no icon reserves 11 + 1 + 0 =
  // 12.
  members.reserve(11 + (t.project_name ? 1 : 0) + (t.project_icon ? 1 : 0));
  // Keys are distinct, so they are appended without the map's look-up.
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
  // An absent project name or icon leaves its key out altogether, unlike completedAt, which is
  // written as null.
  if (t.project_name) members.emplace_back("projectName", std::move(*t.project_name));
  if (t.project_icon) members.emplace_back("projectIcon", std::move(*t.project_icon));
  return j;
}

Json tasks_to_json(std::vector<Task> tasks) {
  Json list(Json::value_t::array);
  auto& items = list.get_ref<Json::array_t&>();
  items.reserve(tasks.size());
  for (Task& t : tasks) items.push_back(moved_task_json(t));
  return list;
}

}  // namespace kv
