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

// One text for a pair of key texts; equal exactly when both texts are.
std::string pair_key(const std::string& first, const std::string& second);

}  // namespace kv
