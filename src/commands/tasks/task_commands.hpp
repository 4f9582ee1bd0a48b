#pragma once
// The task commands. Each takes the Db lock for its whole store work (the
// list in short slices) and fails with TaskError; a poisoned lock stops it
// fatally.
#include <optional>
#include <string>
#include <vector>

#include "src/commands/tasks/task_error.hpp"
#include "src/db/db.hpp"
#include "src/records/command_inputs.hpp"
#include "src/records/task.hpp"
#include "src/router/app_handle.hpp"
#include "src/router/list_sink.hpp"

namespace kv {

// Every task (of one project when `project_id` is given) with its project's
// name and icon, most recently changed first, as the JSON text of the page's
// form. The rows are read in slices, the lock let go between them, and put
// in order once all are read; a task changed meanwhile may show as it was.
// With `parts`, a long list goes there in parts as it is written, and the text
// returned is then empty (list_sink.hpp).
std::string list_tasks(db::Db& db, const std::optional<std::string>& project_id,
                       ListSink* parts = nullptr);

Task create_task(db::Db& db, const CreateTaskInput& input);
Task update_task(db::Db& db, const std::string& id, const UpdateTaskInput& input);
void delete_task(db::Db& db, const std::string& id);

// Marking a task done runs the achievement check with `app`, which may
// announce newly unlocked achievements to the page.
Task toggle_task_done(AppHandle& app, db::Db& db, const std::string& id, bool done);

}  // namespace kv
