/*
 * Reads and writes the ai_logs rows that point to the review log files; the files themselves are
 * not touched. Project and day identify a row, and a later write replaces its path and creation
 * time. upsert_log_row settles insert or update in one statement, while insert_log_row and
 * update_log_row leave that choice to the caller, with log_row_exists to decide it.
 */
#include "src/commands/ai/store/review_log_store.hpp"

#include "src/db/row_ops.hpp"

namespace kv {
namespace {

// Text columns sort as text, so newest first relies on dates written year first at a fixed width:
// 2024-10-02 then sorts above 2024-09-30.
constexpr const char* kListSql =
    "SELECT log_date, file_path, created_at FROM ai_logs\n"
    "         WHERE project_id = ?1 ORDER BY log_date DESC";

constexpr const char* kPathSql = "SELECT file_path FROM ai_logs WHERE project_id = ?1 AND log_date = ?2";

// SQLite accepts this conflict target only with a unique key on (project_id, log_date). ?3 and ?4
// are used twice, so four parameters serve both outcomes.
constexpr const char* kUpsertSql =
    "INSERT INTO ai_logs (project_id, log_date, file_path, created_at)\n"
    "         VALUES (?1, ?2, ?3, ?4)\n"
    "         ON CONFLICT(project_id, log_date) DO UPDATE SET file_path = ?3, created_at = ?4";

}  // namespace

std::vector<AiLogEntry> list_log_entries(db::Connection& conn, const std::string& project_id) {
  return db::collect_rows<AiLogEntry>(conn, kListSql, {project_id}, [](const db::Row& r) {
    // The indexes follow the column order of kListSql; change both together.
    return AiLogEntry{r.text(0), r.text(1), r.text(2)};
  });
}

std::optional<std::string> stored_log_path(db::Connection& conn, const std::string& project_id,
                                           const std::string& log_date) {
  return db::query_optional<std::string>(conn, kPathSql, {project_id, log_date},
                                         [](const db::Row& r) { return r.text(0); });
}

void upsert_log_row(db::Connection& conn, const std::string& project_id,
                    const std::string& log_date, const std::string& file_path,
                    const std::string& created_at) {
  conn.execute(kUpsertSql, {project_id, log_date, file_path, created_at});
}

std::vector<LogRow> read_log_rows(db::Connection& conn) {
  return db::collect_rows<LogRow>(conn, "SELECT project_id, log_date, file_path, created_at FROM ai_logs",
                                  {}, row_from_columns<LogRow>);
}

bool log_row_exists(db::Connection& conn, const std::string& project_id,
                    const std::string& log_date) {
  return db::row_exists(conn, "SELECT 1 FROM ai_logs WHERE project_id = ?1 AND log_date = ?2",
                        {project_id, log_date});
}

// Compares all four fields, where log_row_exists looks at the key alone: a row of the same day
// with another path or time gives false.
bool log_row_committed(db::Connection& conn, const LogRow& row) {
  return db::row_exists(conn,
                        "SELECT 1 FROM ai_logs WHERE project_id = ?1 AND log_date = ?2\n"
                        "AND file_path = ?3 AND created_at = ?4",
                        {row.project_id, row.log_date, row.file_path, row.created_at});
}

// Without a row for that project and day this changes nothing and raises no error.
void update_log_row(db::Connection& conn, const LogRow& row) {
  conn.execute(
      "UPDATE ai_logs SET file_path=?3, created_at=?4\n"
      "WHERE project_id=?1 AND log_date=?2",
      row_params(row));
}

// Throws when the day already has a row, because the key that the upsert relies on is unique.
void insert_log_row(db::Connection& conn, const LogRow& row) {
  conn.execute(
      "INSERT INTO ai_logs (project_id, log_date, file_path, created_at)\n"
      "VALUES (?1,?2,?3,?4)",
      row_params(row));
}

std::vector<std::string> stored_log_paths(db::Connection& conn) {
  return db::collect_text_rows(conn, "SELECT file_path FROM ai_logs");
}

// Removes the stored paths too, so a caller that still needs them calls stored_log_paths first.
void clear_log_rows(db::Connection& conn) { conn.execute("DELETE FROM ai_logs"); }

}  // namespace kv
