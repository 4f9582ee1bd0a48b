#pragma once
// The review log files an import restores. They are unpacked into a private
// folder inside the data folder before the database is touched, so a damaged
// or oversized entry fails the import while nothing has changed yet; after
// the commit they are renamed into place, each replacing its file whole.
// The folder also holds a manifest naming the row of each staged file, so
// that a kill between the commit and the renames can be finished at the next
// start (leftover_files.hpp).
#include <filesystem>
#include <string>
#include <vector>

#include "src/commands/backup/backup_data.hpp"
#include "src/commands/backup/staging_manifest.hpp"
#include "src/core/files.hpp"
#include "src/formats/zip_reader.hpp"

namespace kv {

struct LogTarget {
  std::string entry_name;            // the rebuilt path with slashes
  std::filesystem::path target;      // under the data folder
  // The last row naming this file: its key and time are what the committed
  // database holds for it.
  std::string project_id, log_date, created_at;
};

// The rebuilt path "logs/{project_id}/{log_date}.md" of a log row.
std::string rebuilt_log_path(const LogRow& row);

// One target per distinct rebuilt path that passes safe_log_path, in row
// order; the names an archive's entries carry are never used.
std::vector<LogTarget> log_targets(const std::vector<LogRow>& rows,
                                   const std::filesystem::path& data_dir);

// Renames a staged file over `target`, creating missing folders; copies it
// when the two lie on different file systems. Throws BackupError Io.
void move_staged_log(const std::filesystem::path& staged, const std::filesystem::path& target);

class StagedLogs {
 public:
  // Unpacks the entry of each target that the archive holds (a target
  // without an entry is skipped), then writes the manifest. The folder is
  // locked (flock) for the object's life, so the start-up pass of another
  // copy sharing the data folder leaves it alone. Throws BackupError: Zip for
  // a size limit, Io for a damaged entry or a failed write; nothing is left
  // behind then.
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
  void stage_all(ZipReader& archive, const std::vector<LogTarget>& targets);

  std::filesystem::path folder_;
  files::Fd lock_;
  std::vector<Item> items_;
};

}  // namespace kv
