#pragma once
// A task list as the page receives it. The list can hold every task of the
// store, so its members are moved into the reply instead of copied; the
// output equals to_json of each task.
#include <vector>

#include "src/core/json.hpp"
#include "src/records/task.hpp"

namespace kv {

Json tasks_to_json(std::vector<Task> tasks);

}  // namespace kv
