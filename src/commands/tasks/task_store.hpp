#pragma once
// The two look-ups the task commands build on; both run on the locked
// connection and throw db::SqliteError.
#include <optional>
#include <string>

#include "src/db/connection.hpp"
#include "src/records/task.hpp"

namespace kv {

// The task without its project's name and icon; absent when no row has the id.
std::optional<Task> get_task(db::Connection& conn, const std::string& id);

// The project's status text; absent when no project has the id.
std::optional<std::string> get_project_status(db::Connection& conn, const std::string& project_id);

}  // namespace kv
