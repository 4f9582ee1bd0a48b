#pragma once
// The review log files an import restores. They are unpacked into a private
// folder inside the data folder before the database is touched, so a damaged
// or oversized entry fails the import while nothing has changed yet; after
// the commit they are renamed into place, each replacing its file whole.
#include <filesystem>
#include <string>
#include <vector>

#include "src/commands/backup/backup_data.hpp"
#include "src/commands/backup/zip_reader.hpp"

namespace kv {

struct LogTarget {
  std::string entry_name;            // the rebuilt path with slashes
  std::filesystem::path target;      // under the data folder
};

// The rebuilt path "logs/{project_id}/{log_date}.md" of a log row.
std::string rebuilt_log_path(const LogRow& row);

// One target per distinct rebuilt path that passes safe_log_path, in row
// order; the names an archive's entries carry are never used.
std::vector<LogTarget> log_targets(const std::vector<LogRow>& rows,
                                   const std::filesystem::path& data_dir);

class StagedLogs {
 public:
  // Unpacks the entry of each target that the archive holds (a target
  // without an entry is skipped). Throws BackupError: Zip for a size limit,
  // Io for a damaged entry or a failed write; nothing is left behind then.
  StagedLogs(ZipReader& archive, const std::vector<LogTarget>& targets,
             const std::filesystem::path& data_dir);
  ~StagedLogs();
  StagedLogs(const StagedLogs&) = delete;
  StagedLogs& operator=(const StagedLogs&) = delete;

  // Moves the files into place in order, creating missing folders; stops at
  // the first failure with BackupError Io.
  void install();

 private:
  struct Item {
    std::filesystem::path staged;
    std::filesystem::path target;
  };
  std::filesystem::path folder_;
  std::vector<Item> items_;
};

}  // namespace kv
