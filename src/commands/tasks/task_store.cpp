/*
 * Looks up single rows by id and reports a missing one as an empty optional, leaving the caller to
 * decide which error that is.
 */
#include "src/commands/tasks/task_store.hpp"

#include "src/db/row_ops.hpp"

namespace kv {

std::optional<Task> get_task(db::Connection& conn, const std::string& id) {
  static const std::string sql =
      "SELECT id, project_id, name, description, value, score, status,\n"
      "                created_at, updated_at, completed_at\n"
      "         FROM tasks WHERE id = ?1";
  return db::query_optional<Task>(conn, sql, {id}, task_from_row);
}

std::optional<std::string> get_project_status(db::Connection& conn,
                                              const std::string& project_id) {
  try {
    return db::query_row_str_arg(conn, "SELECT status FROM projects WHERE id = ?1", project_id);
  } catch (const db::NoRowsError&) {
    // Only the missing row becomes absence; other database errors pass on to the caller.
    return std::nullopt;
  }
}

}  // namespace kv
