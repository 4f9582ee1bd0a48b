/*
 * Holds the SQL for the projects table: single reads, ordered lists, counts, the life-cycle
 * updates and the whole-row access used to copy projects in and out. The life-cycle functions
 * write what they are told and test no state, so callers must check that the project exists and
 * may change. The UPDATE and DELETE statements by id do nothing, without an error, when no row has
 * that id. Timestamps come from the caller, so one command can use a single moment throughout.
 */
#include "src/commands/projects/store/project_store.hpp"

#include "src/db/row_ops.hpp"

namespace kv {
namespace {

// Joined once, on the first call, and kept for the program's life, so handing out a reference is
// fine.
const std::string& get_project_sql() {
  static const std::string sql = "SELECT " + std::string(PROJECT_COLS) + " FROM projects WHERE id = ?1";
  return sql;
}

// The core project comes first, then the user's order. created_at and id settle equal sort_order
// values, so the list comes out the same each time.
const std::string& all_projects_sql() {
  static const std::string sql =
      "SELECT " + std::string(PROJECT_COLS) +
      " FROM projects\n"
      "             ORDER BY is_core DESC, sort_order ASC, created_at ASC, id ASC";
  return sql;
}

// Must keep the same ORDER BY as all_projects_sql, or projects would change places when archived
// ones are shown.
const std::string& projects_in_use_sql() {
  static const std::string sql =
      "SELECT " + std::string(PROJECT_COLS) +
      " FROM projects WHERE status != 'archived'\n"
      "             ORDER BY is_core DESC, sort_order ASC, created_at ASC, id ASC";
  return sql;
}

// ?6 fills both created_at and updated_at. is_core and launched_at are not listed, so they take
// the table's defaults.
constexpr const char* kInsertSql =
    "INSERT INTO projects\n"
    "           (id, name, icon, description, priority, status, is_default, sort_order,\n"
    "            created_at, updated_at, archived_at, archived_from_status)\n"
    "         VALUES (?1, ?2, ?3, ?4, 50, 'active', 0, ?5, ?6, ?6, NULL, NULL)";

constexpr const char* kUpdateSql =
    "UPDATE projects\n"
    "         SET name = ?2, icon = ?3, description = ?4, updated_at = ?5\n"
    "         WHERE id = ?1";

// launched_at is left out on purpose of the round trip: reactivation to live needs it. ?2 serves
// as both archived_at and updated_at.
constexpr const char* kArchiveSql =
    "UPDATE projects\n"
    "         SET status = 'archived', archived_at = ?2, archived_from_status = ?3, "
    "updated_at = ?2\n"
    "         WHERE id = ?1";

// Clears both archive columns, so no trace of the old archiving is left to mislead the next one.
constexpr const char* kReactivateSql =
    "UPDATE projects\n"
    "         SET status = ?2, archived_at = NULL, archived_from_status = NULL, "
    "updated_at = ?3\n"
    "         WHERE id = ?1";

constexpr const char* kLaunchSql =
    "UPDATE projects\n"
    "             SET status = 'live', launched_at = ?2, updated_at = ?2\n"
    "             WHERE id = ?1";

// Drops the launch date with the status; a later launch sets a new one.
constexpr const char* kUnlaunchSql =
    "UPDATE projects\n"
    "             SET status = 'active', launched_at = NULL, updated_at = ?2\n"
    "             WHERE id = ?1";

// Turns only the no-row case into an absent value; other database errors still reach the caller.
std::optional<std::string> optional_text(db::Connection& conn, const std::string& sql,
                                         const std::string& arg) {
  try {
    return db::query_row_str_arg(conn, sql, arg);
  } catch (const db::NoRowsError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Project> get_project(db::Connection& conn, const std::string& id) {
  return db::query_optional<Project>(conn, get_project_sql(), {id}, project_from_row);
}

std::optional<std::string> get_project_status(db::Connection& conn, const std::string& id) {
  return optional_text(conn, "SELECT status FROM projects WHERE id = ?1", id);
}

std::vector<Project> list_project_rows(db::Connection& conn, bool include_archived) {
  return db::collect_rows<Project>(conn, include_archived ? all_projects_sql() : projects_in_use_sql(),
                                   {}, project_from_row);
}

// Sorts by the user's order alone: the core project is not lifted to the front as it is in the
// lists. move_project swaps neighbours in this order, and renumber_projects writes it back.
std::vector<std::string> project_ids_in_order(db::Connection& conn) {
  return db::collect_text_rows(conn,
                               "SELECT id FROM projects WHERE status != 'archived'\n"
                               "             ORDER BY sort_order ASC, created_at ASC, id ASC");
}

// COUNT gives a row even for an empty table, so the answer is then 0 and not a no-rows error.
std::int64_t count_projects_in_use(db::Connection& conn) {
  return db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects WHERE status != 'archived'");
}

std::int64_t count_live_projects(db::Connection& conn) {
  return db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects WHERE status = 'live'");
}

// Has no status filter, so an archived project that kept its mark is counted.
std::int64_t count_core_projects(db::Connection& conn) {
  return db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects WHERE is_core = 1");
}

// Absent when nobody, or only the project asked about, holds the mark.
std::optional<std::string> core_holder_name(db::Connection& conn, const std::string& id) {
  return optional_text(conn, "SELECT name FROM projects WHERE is_core = 1 AND id != ?1", id);
}

std::optional<ProjectBrief> get_project_brief(db::Connection& conn, const std::string& id) {
  return db::query_optional<ProjectBrief>(
      conn, "SELECT name, is_core, description FROM projects WHERE id = ?1", {id},
      [](const db::Row& r) { return ProjectBrief{r.text(0), r.integer(1) != 0, r.text(2)}; });
}

void insert_project(db::Connection& conn, const std::string& id, const std::string& name,
                    const std::string& icon, const std::string& description,
                    const std::string& now) {
  // Puts the new project last, counting archived ones too: a highest sort_order of 4 gives 5. On
  // an empty table MAX is NULL, COALESCE makes it 0 and the first project gets 1. The number is
  // read before the insert, so the caller's lock must cover both.
  std::int64_t order =
      db::query_row_no_args(conn, "SELECT COALESCE(MAX(sort_order), 0) + 1 FROM projects");
  conn.execute(kInsertSql, {id, name, icon, description, order, now});
}

void update_project_fields(db::Connection& conn, const std::string& id, const std::string& name,
                           const std::string& icon, const std::string& description,
                           const std::string& now) {
  conn.execute(kUpdateSql, {id, name, icon, description, now});
}

void delete_project_row(db::Connection& conn, const std::string& id) {
  conn.execute("DELETE FROM projects WHERE id = ?1", {id});
}

// Gives each id its position in the list as sort_order, counting from 0, so c, a, b become 0, 1,
// 2. Projects not in the list keep their old number and may then share one with a listed project;
// the ORDER BY tie-breakers cover that. updated_at stays as it was.
void renumber_projects(db::Connection& conn, const std::vector<std::string>& ids) {
  // The commit comes after the last update, so a failure midway never commits a half-renumbered
  // order.
  db::Transaction tx(conn);
  for (size_t k = 0; k < ids.size(); ++k)
    conn.execute("UPDATE projects SET sort_order = ?2 WHERE id = ?1",
                 {ids[k], static_cast<std::int64_t>(k)});
  tx.commit();
}

void archive_project_row(db::Connection& conn, const std::string& id, const std::string& now,
                         const std::string& from_status) {
  conn.execute(kArchiveSql, {id, now, from_status});
}

void reactivate_project_row(db::Connection& conn, const std::string& id, const std::string& status,
                            const std::string& now) {
  conn.execute(kReactivateSql, {id, status, now});
}

void launch_project_row(db::Connection& conn, const std::string& id, const std::string& launched_at) {
  conn.execute(kLaunchSql, {id, launched_at});
}

void unlaunch_project_row(db::Connection& conn, const std::string& id, const std::string& now) {
  conn.execute(kUnlaunchSql, {id, now});
}

// Does not look at the status; set_launch_date makes sure the project is live first.
void set_launch_date_row(db::Connection& conn, const std::string& id, const std::string& date,
                         const std::string& now) {
  conn.execute("UPDATE projects SET launched_at = ?2, updated_at = ?3 WHERE id = ?1",
               {id, date, now});
}

// Touches this one row and does not clear the mark elsewhere, so the caller must have checked
// core_holder_name before setting it.
void set_core_mark(db::Connection& conn, const std::string& id, bool core, const std::string& now) {
  if (core)
    conn.execute("UPDATE projects SET is_core = 1, updated_at = ?2 WHERE id = ?1", {id, now});
  else
    conn.execute("UPDATE projects SET is_core = 0, updated_at = ?2 WHERE id = ?1", {id, now});
}

// Hands rows to the visitor in no promised order, as the query has no ORDER BY. The fourteen
// columns stand in the same order as ?1 to ?14 in the two writers below; change all three
// together.
void each_project_row(db::Connection& conn, const RowVisitor<ProjectRow>& visit) {
  each_table_row(conn,
                 "SELECT id, name, icon, description, priority, status, is_default, sort_order, is_core,\n"
                 "                created_at, updated_at, launched_at, archived_at, archived_from_status\n"
                 "         FROM projects",
                 visit);
}

bool project_exists(db::Connection& conn, const std::string& id) {
  return db::row_exists(conn, "SELECT 1 FROM projects WHERE id = ?1", {id});
}

// Overwrites the whole row, status, order and timestamps included, with none of the checks the
// commands make. The row is changed in place, not deleted and inserted again, so records that
// refer to its id keep their target.
void update_project_row(db::Connection& conn, const ProjectRow& row) {
  conn.execute(
      "UPDATE projects SET name=?2, icon=?3, description=?4, priority=?5, status=?6,\n"
      "is_default=?7, sort_order=?8, is_core=?9, created_at=?10, updated_at=?11,\n"
      "launched_at=?12, archived_at=?13, archived_from_status=?14\n"
      "WHERE id=?1",
      row_params(row));
}

// Sets all fourteen columns from the row, so unlike insert_project it works out no order and
// relies on no defaults.
void insert_project_row(db::Connection& conn, const ProjectRow& row) {
  conn.execute(
      "INSERT INTO projects\n"
      "(id, name, icon, description, priority, status, is_default, sort_order, is_core,\n"
      "created_at, updated_at, launched_at, archived_at, archived_from_status)\n"
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
      row_params(row));
}

// Review logs that still point at a project make the foreign key refuse this, so they have to be
// cleared first.
void clear_project_rows(db::Connection& conn) { conn.execute("DELETE FROM projects"); }

}  // namespace kv
