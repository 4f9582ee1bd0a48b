#pragma once
namespace kv {
class Router;

// Binds the project commands: list_projects, get_project_detail and the ten
// that change projects.
void bind_project_commands(Router& router);

}  // namespace kv
