#pragma once
namespace kv {
class Router;

// analyze_period, analyze_project, list_project_logs, get_project_log and
// test_deepseek_connection.
void bind_ai_commands(Router& router);

}  // namespace kv
