#pragma once
// Importing a backup archive by merging it into the database or replacing
// the user's data with it, in one transaction, then restoring its review
// log files. The settings table is never touched.
#include <cstdint>
#include <string>

#include "src/core/json.hpp"
#include "src/db/db.hpp"

namespace kv {

struct ImportStats {
  std::uint64_t projects_created = 0, projects_updated = 0;
  std::uint64_t tasks_created = 0, tasks_updated = 0;
  std::uint64_t reports_created = 0, reports_updated = 0;
  std::uint64_t logs_created = 0, logs_updated = 0;
  bool operator==(const ImportStats&) const = default;
};

Json to_json(const ImportStats& stats);

// Holds the Db lock for its whole run; reads the file at `path` and never
// moves or deletes it. Throws BackupError.
ImportStats import_data(db::Db& db, const std::string& path, const std::string& mode);

}  // namespace kv
