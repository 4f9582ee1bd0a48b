#pragma once
// A task list as the page receives it. The list can hold every task of the
// store, so its members are moved into the reply instead of copied, and each
// object is sized once; the output equals to_json of each task.
#include <vector>

#include "src/core/json.hpp"
#include "src/records/task.hpp"

namespace kv {

// One task in its page form, its texts moved out of `task` (left empty).
Json moved_task_json(Task& task);

Json tasks_to_json(std::vector<Task> tasks);

}  // namespace kv
