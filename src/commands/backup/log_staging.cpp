/*
 * Turns log rows into file targets, unpacks their archive entries into a locked folder and later
 * moves them over the real files. The StagedLogs constructor makes and locks the folder, stage_all
 * fills it and records each move in items_, and install replays that list. Construction belongs
 * before the database transaction and install after its commit; destruction removes the folder.
 */
#include "src/commands/backup/log_staging.hpp"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <unordered_map>

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_paths.hpp"
#include "src/commands/backup/safe_log_path.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

void write_synced(const fs::path& path, const std::string& bytes) {
  with_backup_file_errors([&] { files::write_new_file(path, bytes); });
}

}  // namespace

std::string rebuilt_log_path(const LogRow& row) {
  return "logs/" + row.project_id + "/" + row.log_date + ".md";
}

std::vector<LogTarget> log_targets(const std::vector<LogRow>& rows, const fs::path& data_dir) {
  std::vector<LogTarget> targets;
  std::unordered_map<std::string, size_t> seen;
  for (const LogRow& row : rows) {
    std::string rebuilt = rebuilt_log_path(row);
    auto safe = safe_log_path(rebuilt);
    if (!safe) continue;
    std::string name = to_slash_path(fs::path(*safe));
    // The current size is the index the new target is about to get, so a later row with the same
    // name finds it again.
    auto [at, fresh] = seen.try_emplace(name, targets.size());
    // Rows of one project and date share one file, written once; a merge
    // leaves the last of them in the database.
    if (fresh) targets.push_back({name, resolve_log_path(data_dir, *safe), {}, {}, {}});
    // Runs for repeated rows too, so the last created_at wins. The leftover pass compares that
    // time with the database, and an earlier row's time would make it drop the file.
    LogTarget& t = targets[at->second];
    t.project_id = row.project_id;
    t.log_date = row.log_date;
    t.created_at = row.created_at;
  }
  return targets;
}

void move_staged_log(const fs::path& staged, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw BackupError::io(ec.message());
  try {
    files::rename_file(staged, target);
    return;
  } catch (const files::FileError& e) {
    // Only a move across file systems falls through to the copy; every other rename error ends
    // here.
    if (e.code() != EXDEV) throw BackupError::io(e.what());
  }
  // The logs folder lives on another file system: copy instead.
  std::string bytes;
  try {
    bytes = files::read_file(staged);
  } catch (const files::FileError&) {
    throw BackupError::io("cannot read a staged log file");
  }
  // The staged copy is unlinked only after this succeeds, so a failed write leaves it for another
  // try.
  with_backup_file_errors([&] { files::replace_file(target, bytes); });
  ::unlink(staged.c_str());
}

StagedLogs::StagedLogs(ZipReader& archive, const std::vector<LogTarget>& targets,
                       const fs::path& data_dir) {
  // With no targets folder_ stays empty, which turns both install and the destructor into no-ops.
  if (targets.empty()) return;
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) throw BackupError::io(ec.message());
  std::random_device rd;
  for (int attempt = 0; folder_.empty(); ++attempt) {
    std::ostringstream name;
    name << kStagingPrefix << std::hex << rd() << rd();
    fs::path candidate = data_dir / name.str();
    // An existing folder of that name returns false without an error, and the loop draws another
    // name. It gives up on the 18th clash.
    if (fs::create_directory(candidate, ec)) folder_ = candidate;
    else if (ec || attempt > 16) throw BackupError::io(ec ? ec.message() : "no staging folder");
  }
  // A constructor that throws never gets its destructor run, so the folder has to be removed here.
  try {
    lock_ = with_backup_file_errors([&] { return files::open_folder(folder_); });
    if (::flock(lock_.get(), LOCK_EX) != 0) throw BackupError::io(std::strerror(errno));
    stage_all(archive, targets);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

void StagedLogs::stage_all(ZipReader& archive, const std::vector<LogTarget>& targets) {
  std::vector<StagedLog> manifest;
  for (const LogTarget& t : targets) {
    auto entry = archive.find(t.entry_name);
    if (!entry) continue;
    std::string bytes = with_backup_zip_errors([&] { return archive.read(*entry); });
    // Numbering by items_ rather than by target leaves no gaps when an entry is missing, and gives
    // the digit-only names parse_manifest insists on.
    std::string file = std::to_string(items_.size());
    write_synced(folder_ / file, bytes);
    items_.push_back({folder_ / file, t.target});
    manifest.push_back({file, t.project_id, t.log_date, t.created_at});
  }
  // The manifest, and the names of the staged files with it, are on disk
  // before the commit that makes them the committed version.
  write_synced(folder_ / std::string(kManifestName), manifest_text(manifest));
  with_backup_file_errors([&] { files::sync(lock_.get(), folder_); });
}

// lock_ is closed only after this body, so the folder stays locked while it is being removed.
StagedLogs::~StagedLogs() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void StagedLogs::install() {
  for (const Item& item : items_) move_staged_log(item.staged, item.target);
}

}  // namespace kv
