#pragma once
// What an archive holds and how much of it is new to this database, before
// the user chooses how to import it. Writes nothing.
#include <cstdint>
#include <string>

#include "src/core/json.hpp"
#include "src/db/db.hpp"

namespace kv {

struct ImportPreview {
  std::uint64_t projects = 0, tasks = 0, reports = 0, logs = 0;
  std::uint64_t new_projects = 0, new_tasks = 0, new_reports = 0, new_logs = 0;
  bool operator==(const ImportPreview&) const = default;
};

Json to_json(const ImportPreview& preview);

// Holds the Db lock for its whole run. Throws BackupError.
ImportPreview preview_import(db::Db& db, const std::string& path);

// The existence queries by key, shared with the merge import. Throw
// db::SqliteError.
bool project_exists(db::Connection& conn, const std::string& id);
bool task_exists(db::Connection& conn, const std::string& id);
bool report_exists(db::Connection& conn, const std::string& type, const std::string& period_key);
bool log_row_exists(db::Connection& conn, const std::string& project_id, const std::string& log_date);

// One text for a pair of key texts; equal exactly when both texts are.
std::string pair_key(const std::string& first, const std::string& second);

}  // namespace kv
