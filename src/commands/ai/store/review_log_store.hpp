#pragma once
// Every statement on the `ai_logs` table, the backup's part included (save
// its start-up tidying, which still reads the table itself). Each runs on the
// locked connection and throws db::SqliteError.
//
// A module of its own: the review commands and the backup both use it, and
// the review commands sit above the backup.
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// One row of a project's review logs.
struct AiLogEntry {
  std::string log_date;
  std::string file_path;  // relative to the data folder, as stored
  std::string created_at;
};

// Newest log date first; an unknown project has none.
std::vector<AiLogEntry> list_log_entries(db::Connection& conn, const std::string& project_id);

// The stored file path of one day's log; absent when there is no row.
std::optional<std::string> stored_log_path(db::Connection& conn, const std::string& project_id,
                                           const std::string& log_date);

// Points the day's log row at `file_path`, created at `created_at`,
// replacing an earlier row of the same day.
void upsert_log_row(db::Connection& conn, const std::string& project_id,
                    const std::string& log_date, const std::string& file_path,
                    const std::string& created_at);

// The backup's part: every row as stored, the existence check of a merge
// and its preview, the update or the insert of one archived row, and, for
// clearing, the stored file paths and the table's rows.
std::vector<LogRow> read_log_rows(db::Connection& conn);
bool log_row_exists(db::Connection& conn, const std::string& project_id, const std::string& log_date);
// Whether the row an import committed for a staged log file is there, every
// field as the import wrote it.
bool log_row_committed(db::Connection& conn, const LogRow& row);
void update_log_row(db::Connection& conn, const LogRow& row);
void insert_log_row(db::Connection& conn, const LogRow& row);
std::vector<std::string> stored_log_paths(db::Connection& conn);
void clear_log_rows(db::Connection& conn);

}  // namespace kv
