#include "src/db/read_indexes.hpp"

namespace kv::db {

void create_read_indexes(Connection& conn) {
  // The achievement statistics count done tasks by value and add up their
  // scores by completion day after every task marked done. With every column
  // they read in one index, those counts and that pass read the index only:
  // at 100,000 tasks the table itself is several times its size.
  conn.execute_batch(
      "CREATE INDEX IF NOT EXISTS idx_tasks_done_figures ON tasks(status, value, completed_at, score)");
  // The project list adds up every project's done minutes: from this index
  // it reads a few megabytes instead of sweeping the whole table.
  conn.execute_batch(
      "CREATE INDEX IF NOT EXISTS idx_tasks_done_totals ON tasks(status, project_id, value, score)");
}

}  // namespace kv::db
