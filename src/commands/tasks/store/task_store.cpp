#include "src/commands/tasks/store/task_store.hpp"

#include <limits>

#include "src/db/row_ops.hpp"

namespace kv {
namespace {

constexpr const char* kGetTaskSql =
    "SELECT id, project_id, name, description, value, score, status,\n"
    "                created_at, updated_at, completed_at\n"
    "         FROM tasks WHERE id = ?1";

constexpr const char* kListTasksSql =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
    "                t.created_at, t.updated_at, t.completed_at,\n"
    "                p.name, p.icon\n"
    "         FROM tasks t JOIN projects p ON p.id = t.project_id\n"
    "         WHERE (?1 IS NULL OR t.project_id = ?1)\n"
    "         ORDER BY t.updated_at DESC, t.id ASC";

// The same rows a slice at a time in rowid order, tasks first so that each
// slice is a range of the table's own b-tree and never a sort of it.
constexpr const char* kListedTaskSliceSql =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
    "                t.created_at, t.updated_at, t.completed_at,\n"
    "                p.name, p.icon, t.rowid\n"
    "         FROM tasks t CROSS JOIN projects p ON p.id = t.project_id\n"
    "         WHERE (?1 IS NULL OR t.project_id = ?1) AND t.rowid >= ?2\n"
    "         ORDER BY t.rowid LIMIT ?3";

constexpr const char* kProjectTasksSql =
    "SELECT id, project_id, name, description, value, score, status,\n"
    "                created_at, updated_at, completed_at\n"
    "         FROM tasks WHERE project_id = ?1\n"
    "         ORDER BY COALESCE(completed_at, created_at) DESC, id ASC";

constexpr const char* kInsertSql =
    "INSERT INTO tasks (id, project_id, name, description, value, score, status,\n"
    "                            created_at, updated_at, completed_at)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pending', ?7, ?7, NULL)";

constexpr const char* kUpdateSql =
    "UPDATE tasks\n"
    "         SET project_id = ?2, name = ?3, description = ?4, value = ?5, score = ?6, "
    "updated_at = ?7\n"
    "         WHERE id = ?1";

// Every done task in one pass. With idx_tasks_done_totals (made at start-up)
// the pass reads that index only, not the table; its order differs from the
// table's, but sums of whole minutes times 1, 1.5 or 2 are exact in any order
// (up to totals of 2^52 minutes).
constexpr const char* kDoneScoresSql =
    "SELECT project_id, score, value FROM tasks WHERE status = 'done'";

// The unary + keeps the planner off the status index: nearly every task is
// done, so that index would walk the whole store instead of one project.
constexpr const char* kProjectDoneScoresSql =
    "SELECT score, value FROM tasks WHERE project_id = ?1 AND +status = 'done'";

// All done tasks, newest completion first; the period filter runs below on
// the completion date's text, as the dates were written at completion.
constexpr const char* kDoneTasksSql =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
    "                t.created_at, t.updated_at, t.completed_at,\n"
    "                p.name, p.icon\n"
    "         FROM tasks t JOIN projects p ON p.id = t.project_id\n"
    "         WHERE t.status = 'done' AND t.completed_at IS NOT NULL\n"
    "         ORDER BY t.completed_at DESC, t.id ASC";

// The period's rows through the completion index: the period filter still
// decides which rows count, this only leaves out rows it would refuse. The
// status test is kept off its own index ("+"), which would read every done
// task.
constexpr const char* kDoneTasksWithinSql =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
    "                t.created_at, t.updated_at, t.completed_at,\n"
    "                p.name, p.icon\n"
    "         FROM tasks t JOIN projects p ON p.id = t.project_id\n"
    "         WHERE +t.status = 'done' AND t.completed_at IS NOT NULL\n"
    "           AND t.completed_at >= ?1 AND t.completed_at < ?2\n"
    "         ORDER BY t.completed_at DESC, t.id ASC";

// Whether any done task holds a value other than the three texts: four index
// ranges around them, since an unreadable value must fail the period's query
// wherever its row lies.
constexpr const char* kOddDoneValueSql =
    "SELECT EXISTS (SELECT 1 FROM tasks WHERE status = 'done' AND completed_at IS NOT NULL\n"
    "                 AND value < 'critical')\n"
    "    OR EXISTS (SELECT 1 FROM tasks WHERE status = 'done' AND completed_at IS NOT NULL\n"
    "                 AND value > 'critical' AND value < 'important')\n"
    "    OR EXISTS (SELECT 1 FROM tasks WHERE status = 'done' AND completed_at IS NOT NULL\n"
    "                 AND value > 'important' AND value < 'normal')\n"
    "    OR EXISTS (SELECT 1 FROM tasks WHERE status = 'done' AND completed_at IS NOT NULL\n"
    "                 AND value > 'normal')";

constexpr const char* kLatestDoneSql =
    "SELECT name, value, score, completed_at FROM tasks\n"
    "         WHERE project_id = ?1 AND status = 'done' AND completed_at IS NOT NULL\n"
    "         ORDER BY completed_at DESC LIMIT 20";

// The achievement statistics' statements. Each reads only the columns of
// idx_tasks_done_figures (src/db/read_indexes.cpp), so none of them touches
// the table. The day rows come in no promised order, which the sums cannot
// tell: each weighted score is a multiple of 0.5, so below 2^52 minutes every
// partial sum is exact and any order gives the same totals.
constexpr const char* kCountDoneSql = "SELECT COUNT(*) FROM tasks WHERE status = 'done'";
constexpr const char* kCountCriticalSql =
    "SELECT COUNT(*) FROM tasks WHERE status = 'done' AND value = 'critical'";
constexpr const char* kCountImportantSql =
    "SELECT COUNT(*) FROM tasks WHERE status = 'done' AND value IN ('important','critical')";
constexpr const char* kDoneDaysSql =
    "SELECT value, score, substr(completed_at, 1, 10) FROM tasks\n"
    "             WHERE status = 'done' AND completed_at IS NOT NULL";
// One task's place in the four statements above, by their own comparisons.
constexpr const char* kDoneShareSql =
    "SELECT status = 'done', status = 'done' AND value = 'critical',\n"
    "       status = 'done' AND value IN ('important','critical'),\n"
    "       status = 'done' AND completed_at IS NOT NULL,\n"
    "       value, score, substr(completed_at, 1, 10)\n"
    "  FROM tasks WHERE id = ?1";

// Columns of the joined reads.
constexpr int kValueColumn = 4;
constexpr int kCompletedAtColumn = 9;
constexpr int kProjectNameColumn = 10;
constexpr int kProjectIconColumn = 11;

// A row of the joined list reads: the task with its project's name and icon.
Task listed_task_from_row(const db::Row& row) {
  Task task = task_from_row(row);
  task.project_name = row.text(kProjectNameColumn);
  task.project_icon = row.text(kProjectIconColumn);
  return task;
}

db::Params task_params(const std::string& id, const TaskFields& f, const std::string& now) {
  return {id, f.project_id, f.name, f.description, std::string(task_value_text(f.value)), f.score, now};
}

}  // namespace

std::optional<Task> get_task(db::Connection& conn, const std::string& id) {
  return db::query_optional<Task>(conn, kGetTaskSql, {id}, task_from_row);
}

void each_listed_task(db::Connection& conn, const std::optional<std::string>& project_id,
                      const TaskVisitor& visit) {
  db::Statement stmt = conn.prepare(kListTasksSql);
  stmt.bind({db::opt(project_id)});
  while (stmt.step()) {
    Task task = listed_task_from_row(stmt.row());
    visit(task);
  }
}

std::optional<std::int64_t> listed_task_slice(db::Connection& conn,
                                              const std::optional<std::string>& project_id,
                                              std::int64_t from_rowid, int limit,
                                              const TaskVisitor& visit) {
  constexpr int kRowidColumn = 12;
  db::Statement stmt = conn.prepare(kListedTaskSliceSql);
  stmt.bind({db::opt(project_id), from_rowid, std::int64_t{limit}});
  std::optional<std::int64_t> last;
  int read = 0;
  while (stmt.step()) {
    db::Row row = stmt.row();
    Task task = listed_task_from_row(row);
    visit(task);
    last = row.integer(kRowidColumn);
    ++read;
  }
  if (read < limit || !last || *last == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return *last + 1;
}

void each_project_task(db::Connection& conn, const std::string& project_id,
                       const TaskVisitor& visit) {
  db::Statement stmt = conn.prepare(kProjectTasksSql);
  stmt.bind({project_id});
  while (stmt.step()) {
    Task task = task_from_row(stmt.row());
    visit(task);
  }
}

void insert_task(db::Connection& conn, const std::string& id, const TaskFields& fields,
                 const std::string& now) {
  conn.execute(kInsertSql, task_params(id, fields, now));
}

int update_task_fields(db::Connection& conn, const std::string& id, const TaskFields& fields,
                       const std::string& now) {
  return conn.execute(kUpdateSql, task_params(id, fields, now));
}

void delete_task_row(db::Connection& conn, const std::string& id) {
  conn.execute("DELETE FROM tasks WHERE id = ?1", {id});
}

void mark_task_done(db::Connection& conn, const std::string& id, const std::string& now) {
  conn.execute("UPDATE tasks SET status = 'done', completed_at = ?2, updated_at = ?2 WHERE id = ?1",
               {id, now});
}

void mark_task_pending(db::Connection& conn, const std::string& id, const std::string& now) {
  conn.execute(
      "UPDATE tasks SET status = 'pending', completed_at = NULL, updated_at = ?2 WHERE id = ?1",
      {id, now});
}

std::int64_t count_project_tasks(db::Connection& conn, const std::string& project_id) {
  return db::query_row_int_arg(conn, "SELECT COUNT(*) FROM tasks WHERE project_id = ?1", project_id);
}

std::unordered_map<std::string, double> done_totals_by_project(db::Connection& conn) {
  std::unordered_map<std::string, double> totals;
  db::Statement stmt = conn.prepare(kDoneScoresSql);
  stmt.bind({});
  while (stmt.step()) {
    db::Row row = stmt.row();
    std::string project_id = row.text(0);
    std::int64_t score = row.integer(1);
    if (auto value = parse_task_value(row.text(2)))
      totals[std::move(project_id)] += static_cast<double>(score) * task_value_weight(*value);
  }
  return totals;
}

double project_total_score(db::Connection& conn, const std::string& project_id) {
  db::Statement stmt = conn.prepare(kProjectDoneScoresSql);
  stmt.bind({project_id});
  double total = 0;
  while (stmt.step()) {
    db::Row row = stmt.row();
    std::int64_t score = row.integer(0);
    if (auto value = parse_task_value(row.text(1)))
      total += static_cast<double>(score) * task_value_weight(*value);
  }
  return total;
}

std::vector<Task> query_period_tasks(db::Connection& conn, AnalysisPeriod period) {
  std::optional<DayRange> days = period_days(period);
  // Only a store that holds a value the program cannot read needs the pass
  // over every done task, which fails on that row wherever it lies.
  bool within = days && db::query_row_no_args(conn, kOddDoneValueSql) == 0;
  db::Statement stmt = conn.prepare(within ? kDoneTasksWithinSql : kDoneTasksSql);
  if (within)
    stmt.bind({days->first, completed_before(*days)});
  else
    stmt.bind({});
  std::vector<Task> tasks;
  while (stmt.step()) {
    db::Row row = stmt.row();
    if (!completed_within(days, row.text(kCompletedAtColumn))) {
      // Rows outside the period are not built (that would double the cost on
      // a large store), but a stored value the program cannot read still
      // fails the query, wherever the row lies.
      if (!parse_task_value(row.text(kValueColumn))) task_from_row(row);
      continue;
    }
    tasks.push_back(listed_task_from_row(row));
  }
  return tasks;
}

std::vector<DoneTaskLine> latest_done_tasks(db::Connection& conn, const std::string& project_id) {
  std::vector<DoneTaskLine> lines;
  db::Statement stmt = conn.prepare(kLatestDoneSql);
  stmt.bind({project_id});
  while (stmt.step()) {
    db::Row r = stmt.row();
    DoneTaskLine line{r.text(0), r.text(1), r.integer(2)};
    (void)r.text(3);  // read for its type: a completion time that is no text fails the read
    lines.push_back(std::move(line));
  }
  return lines;
}

void count_done_tasks(db::Connection& conn, AchievementCounts& counts) {
  counts.done = db::query_row_no_args(conn, kCountDoneSql);
  counts.critical = db::query_row_no_args(conn, kCountCriticalSql);
  counts.important_or_critical = db::query_row_no_args(conn, kCountImportantSql);
}

DoneTaskShare read_done_task_share(db::Connection& conn, const std::string& id) {
  DoneTaskShare share;
  db::Statement stmt = conn.prepare(kDoneShareSql);
  stmt.bind({id});
  if (!stmt.step()) return share;
  db::Row row = stmt.row();
  auto holds = [&row](int col) { return row.optional_integer(col).value_or(0) != 0; };
  share.done = holds(0);
  share.critical = holds(1);
  share.important_or_critical = holds(2);
  share.has_day = holds(3);
  if (share.has_day) {
    // Read as tally_done_days reads them.
    share.value = row.text(4);
    share.score = row.integer(5);
    share.day = row.text(6);
  }
  return share;
}

void tally_done_days(db::Connection& conn, AchievementTally& tally) {
  db::Statement stmt = conn.prepare(kDoneDaysSql);
  stmt.bind({});
  while (stmt.step()) {
    db::Row row = stmt.row();
    std::string value = row.text(0);
    std::int64_t score = row.integer(1);
    tally.add_done_day(value, score, row.text(2));
  }
}

void each_task_row(db::Connection& conn, const RowVisitor<TaskRow>& visit) {
  each_table_row(conn,
                 "SELECT id, project_id, name, description, value, score, status, created_at,\n"
                 "                updated_at, completed_at FROM tasks",
                 visit);
}

bool task_exists(db::Connection& conn, const std::string& id) {
  return db::row_exists(conn, "SELECT 1 FROM tasks WHERE id = ?1", {id});
}

std::optional<bool> stored_task_matches(db::Connection& conn, const TaskRow& row) {
  db::Statement stmt = conn.prepare(
      "SELECT project_id IS ?2 AND name IS ?3 AND description IS ?4 AND value IS ?5\n"
      "AND score IS ?6 AND status IS ?7 AND created_at IS ?8 AND updated_at IS ?9\n"
      "AND completed_at IS ?10 FROM tasks WHERE id = ?1");
  stmt.bind(row_params(row));
  if (!stmt.step()) return std::nullopt;
  return stmt.row().integer(0) != 0;
}

void update_task_row(db::Connection& conn, const TaskRow& row) {
  conn.execute(
      "UPDATE tasks SET project_id=?2, name=?3, description=?4, value=?5, score=?6,\n"
      "status=?7, created_at=?8, updated_at=?9, completed_at=?10\n"
      "WHERE id=?1",
      row_params(row));
}

void insert_task_row(db::Connection& conn, const TaskRow& row) {
  conn.execute(
      "INSERT INTO tasks\n"
      "(id, project_id, name, description, value, score, status, created_at,\n"
      "updated_at, completed_at)\n"
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
      row_params(row));
}

// Building an index once costs a fraction of keeping it up to date while a
// hundred thousand rows are deleted and inserted one by one. Both steps
// belong to the caller's transaction, so a failure or a crash rolls them
// back with everything else. Unique indexes stay, so a duplicate fails at
// its own row with its usual message.
std::vector<std::string> drop_task_indexes(db::Connection& conn) {
  std::vector<std::pair<std::string, std::string>> indexes;
  db::Statement stmt = conn.prepare(
      "SELECT il.name, m.sql FROM pragma_index_list('tasks') AS il\n"
      "JOIN sqlite_master AS m ON m.name = il.name\n"
      "WHERE il.\"unique\" = 0 AND il.origin = 'c' AND m.sql IS NOT NULL");
  while (stmt.step()) indexes.emplace_back(stmt.row().text(0), stmt.row().text(1));
  std::vector<std::string> rebuild;
  for (const auto& [name, sql] : indexes) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    conn.execute("DROP INDEX " + quoted + "\"");
    rebuild.push_back(sql);
  }
  return rebuild;
}

void rebuild_task_indexes(db::Connection& conn, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) conn.execute(sql);
}

void clear_task_rows(db::Connection& conn) { conn.execute("DELETE FROM tasks"); }

}  // namespace kv
