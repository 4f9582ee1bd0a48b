#pragma once
// Every statement on the `ai_logs` table, save the backup's bulk copies and
// its start-up tidying. Each runs on the locked connection and throws
// db::SqliteError.
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"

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

}  // namespace kv
