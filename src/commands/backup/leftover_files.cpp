#include "src/commands/backup/leftover_files.hpp"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/backup/backup_paths.hpp"
#include "src/commands/backup/log_staging.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/commands/backup/staging_manifest.hpp"
#include "src/core/files.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

using files::Fd;

// Entries directly in `dir` of the kind `type` (a link is none of them)
// whose name passes `wanted`.
template <typename Wanted>
std::vector<fs::path> entries_of(const fs::path& dir, fs::file_type type, Wanted wanted) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->symlink_status(kind_ec).type() == type && wanted(it->path().filename().string()))
      found.push_back(it->path());
  }
  return found;
}

// Opens `path` (a folder or a file, never through a link) and locks it,
// unless a live process holds it; a killed one holds nothing. An empty Fd
// when it cannot be opened or is held.
template <typename Open>
Fd lock_unheld(const fs::path& path, Open open) {
  Fd fd;
  try {
    fd = open(path, files::ReadOpen{.follow_link = false});
  } catch (const files::FileError&) {
    return Fd();
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return Fd();
  return fd;
}

// The manifest's entries; none when the import never wrote a whole one, as
// it does just before its commit. Throws std::runtime_error when the
// manifest is there but cannot be read.
std::vector<StagedLog> read_manifest(const fs::path& folder) {
  fs::path file = folder / std::string(kManifestName);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return {};
  std::string text = files::read_file(file);
  return parse_manifest(text).value_or(std::vector<StagedLog>{});
}

// The log file a staged file becomes, when the database holds the row the
// import committed for it. Throws db::SqliteError.
std::optional<fs::path> committed_target(db::Connection& conn, const fs::path& data_dir,
                                         const StagedLog& log) {
  std::string path = rebuilt_log_path({log.project_id, log.log_date, "", log.created_at});
  auto safe = safe_log_path(path);
  if (!safe) return std::nullopt;
  if (!log_row_committed(conn, {log.project_id, log.log_date, path, log.created_at}))
    return std::nullopt;
  return resolve_log_path(data_dir, *safe);
}

void finish_folder(db::Connection& conn, const fs::path& data_dir, const fs::path& folder,
                   LeftoverReport& report) {
  Fd lock = lock_unheld(folder, files::open_folder);
  // Held by a running import of another copy that shares this data folder.
  if (!lock.valid()) return;
  std::vector<StagedLog> logs;
  try {
    logs = read_manifest(folder);
  } catch (const std::exception& e) {
    report.problems.push_back("cannot read " + path_text(folder) + ": " + e.what());
    return;
  }
  bool keep = false;
  for (const StagedLog& log : logs) {
    fs::path staged = folder / log.file;
    std::error_code ec;
    // Gone: moved into place before the kill.
    if (fs::symlink_status(staged, ec).type() != fs::file_type::regular) continue;
    try {
      std::optional<fs::path> target = committed_target(conn, data_dir, log);
      if (!target) {
        ++report.logs_dropped;
        continue;
      }
      move_staged_log(staged, *target);
      ++report.logs_restored;
    } catch (const std::exception& e) {
      report.problems.push_back("cannot restore the review log " + path_text(staged) + ": " +
                                e.what());
      keep = true;
    }
  }
  if (keep) return;
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) report.problems.push_back("cannot remove " + path_text(folder) + ": " + ec.message());
  else ++report.folders_removed;
}

}  // namespace

void finish_interrupted_imports(db::Connection& conn, const fs::path& data_dir,
                                LeftoverReport& report) {
  auto folders = entries_of(data_dir, fs::file_type::directory,
                            [](const std::string& name) { return is_staging_folder_name(name); });
  for (const fs::path& folder : folders) finish_folder(conn, data_dir, folder, report);
}

void remove_stale_temp_files(const fs::path& data_dir, LeftoverReport& report) {
  auto files = entries_of(data_dir, fs::file_type::regular,
                          [](const std::string& name) { return files::is_replace_temp_name(name); });
  for (const fs::path& file : files) {
    Fd fd = lock_unheld(file, files::open_for_reading);
    // Held by an export of another copy that is writing it right now.
    if (!fd.valid()) continue;
    if (::unlink(file.c_str()) == 0) ++report.temp_files_removed;
    else report.problems.push_back("cannot remove " + path_text(file) + ": " + std::strerror(errno));
  }
}

LeftoverReport tidy_data_folder(db::Connection& conn, const fs::path& data_dir) {
  LeftoverReport report;
  finish_interrupted_imports(conn, data_dir, report);
  remove_stale_temp_files(data_dir, report);
  return report;
}

}  // namespace kv
