#pragma once
// Store operations on projects, run on the locked connection. They throw
// db::SqliteError; callers turn it into their own error type.
#include <optional>
#include <string>
#include <vector>

#include "src/commands/projects/project.hpp"
#include "src/db/connection.hpp"

namespace kv {

// The project with total_score 0; absent when no row has the id.
std::optional<Project> get_project(db::Connection& conn, const std::string& id);

// Weighted minutes of the project's done tasks; 0 without any (or without
// the project). A task whose value text is none of the three adds nothing.
double project_total_score(db::Connection& conn, const std::string& id);

// Every row of a statement that selects PROJECT_COLS, in row order.
std::vector<Project> collect_project_rows(db::Connection& conn, const std::string& sql,
                                          const db::Params& params = {});

}  // namespace kv
