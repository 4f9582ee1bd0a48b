#include "src/commands/tasks/task_list_json.hpp"

namespace kv {

Json tasks_to_json(std::vector<Task> tasks) {
  Json list(Json::value_t::array);
  auto& items = list.get_ref<Json::array_t&>();
  items.reserve(tasks.size());
  for (Task& t : tasks) items.push_back(moved_task_json(t));
  return list;
}

}  // namespace kv
