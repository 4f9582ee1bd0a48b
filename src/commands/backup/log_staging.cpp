#include "src/commands/backup/log_staging.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <unordered_set>

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_paths.hpp"
#include "src/commands/backup/safe_log_path.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".import-staging-";

[[noreturn]] void throw_errno() { throw BackupError::io(std::strerror(errno)); }

void write_synced(const fs::path& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno();
  for (size_t off = 0; off < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      throw_errno();
    }
    off += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw_errno();
}

// Staging folders of an import that was killed before it finished.
void remove_stale_staging(const fs::path& data_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(kStagingPrefix, 0) == 0 && it->is_directory(ec)) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

}  // namespace

std::string rebuilt_log_path(const LogRow& row) {
  return "logs/" + row.project_id + "/" + row.log_date + ".md";
}

std::vector<LogTarget> log_targets(const std::vector<LogRow>& rows, const fs::path& data_dir) {
  std::vector<LogTarget> targets;
  std::unordered_set<std::string> seen;
  for (const LogRow& row : rows) {
    std::string rebuilt = rebuilt_log_path(row);
    auto safe = safe_log_path(rebuilt);
    if (!safe) continue;
    std::string name = to_slash_path(fs::path(*safe));
    // Rows of one project and date share one file, written once.
    if (!seen.insert(name).second) continue;
    targets.push_back({name, resolve_log_path(data_dir, *safe)});
  }
  return targets;
}

StagedLogs::StagedLogs(ZipReader& archive, const std::vector<LogTarget>& targets,
                       const fs::path& data_dir) {
  if (targets.empty()) return;
  std::error_code ec;
  if (fs::is_directory(data_dir, ec)) remove_stale_staging(data_dir);
  fs::create_directories(data_dir, ec);
  if (ec) throw BackupError::io(ec.message());
  std::random_device rd;
  for (int attempt = 0; folder_.empty(); ++attempt) {
    std::ostringstream name;
    name << kStagingPrefix << std::hex << rd() << rd();
    fs::path candidate = data_dir / name.str();
    if (fs::create_directory(candidate, ec)) folder_ = candidate;
    else if (ec || attempt > 16) throw BackupError::io(ec ? ec.message() : "no staging folder");
  }
  try {
    for (const LogTarget& t : targets) {
      auto entry = archive.find(t.entry_name);
      if (!entry) continue;
      std::string bytes = archive.read(*entry);
      fs::path staged = folder_ / std::to_string(items_.size());
      write_synced(staged, bytes);
      items_.push_back({staged, t.target});
    }
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

StagedLogs::~StagedLogs() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void StagedLogs::install() {
  for (const Item& item : items_) {
    std::error_code ec;
    fs::create_directories(item.target.parent_path(), ec);
    if (ec) throw BackupError::io(ec.message());
    if (::rename(item.staged.c_str(), item.target.c_str()) == 0) continue;
    if (errno != EXDEV) throw_errno();
    // The logs folder lives on another file system: copy instead.
    std::ifstream in(item.staged, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in) throw BackupError::io("cannot read a staged log file");
    write_file_replacing(item.target, bytes);
  }
}

}  // namespace kv
