#pragma once
namespace kv {
class Router;

// Binds list_tasks, create_task, update_task, delete_task and toggle_task_done.
void bind_task_commands(Router& router);

}  // namespace kv
