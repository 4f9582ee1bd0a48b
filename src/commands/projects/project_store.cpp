#include "src/commands/projects/project_store.hpp"

#include "src/db/row_ops.hpp"
#include "src/records/task.hpp"

namespace kv {

std::optional<Project> get_project(db::Connection& conn, const std::string& id) {
  static const std::string sql =
      "SELECT " + std::string(PROJECT_COLS) + " FROM projects WHERE id = ?1";
  return db::query_optional<Project>(conn, sql, {id}, project_from_row);
}

double project_total_score(db::Connection& conn, const std::string& id) {
  // The unary + keeps the planner off the status index: nearly every task is
  // done, so that index would walk the whole store instead of one project.
  db::Statement stmt =
      conn.prepare("SELECT score, value FROM tasks WHERE project_id = ?1 AND +status = 'done'");
  stmt.bind({id});
  double total = 0;
  while (stmt.step()) {
    db::Row row = stmt.row();
    std::int64_t score = row.integer(0);
    if (auto value = parse_task_value(row.text(1)))
      total += static_cast<double>(score) * task_value_weight(*value);
  }
  return total;
}

std::vector<Project> collect_project_rows(db::Connection& conn, const std::string& sql,
                                          const db::Params& params) {
  return db::collect_rows<Project>(conn, sql, params, project_from_row);
}

}  // namespace kv
