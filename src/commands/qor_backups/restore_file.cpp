/*
 * Names and creates the files a restore works in, and sweeps up those a killed restore left. The
 * functions are tied together by the name: what new_restore_file builds must pass
 * is_restore_file_name, so an extension unknown there would escape the sweep. The sweep tells
 * leftovers from files in use by trying an flock without waiting.
 */
#include "src/commands/qor_backups/restore_file.hpp"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src/core/clock.hpp"
#include "src/core/uuid.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "qor-restore-";

}  // namespace

files::PrivateFile new_restore_file(const fs::path& data_dir, std::string_view extension) {
  const LocalDateTime t = to_local(clock().now());
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  // Two restores in one second never share a name.
  const std::string name =
      std::string(kPrefix) + stamp + "-" + new_uuid_v4().substr(0, 8) + std::string(extension);
  return files::PrivateFile::create(data_dir, name);
}

bool is_restore_file_name(std::string_view name) {
  return name.starts_with(kPrefix) && (name.ends_with(".zip") || name.ends_with(".zip.enc"));
}

std::vector<std::string> remove_stale_restore_files(const fs::path& data_dir) {
  std::vector<std::string> problems;
  std::error_code ec;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which ends the loop: an entry whose type cannot be read is skipped and
    // the sweep goes on.
    std::error_code kind_ec;
    // A link is none of ours, whatever its name.
    if (it->symlink_status(kind_ec).type() != fs::file_type::regular ||
        !is_restore_file_name(it->path().filename().string()))
      continue;
    const fs::path file = it->path();
    files::Fd fd;
    try {
      fd = files::open_for_reading(file, {.follow_link = false});
    } catch (const files::FileError&) {
      continue;
    }
    // Held by a restore under way in a copy that shares this folder.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Unlinked while fd is still open, so the lock is held until the name is gone.
    if (::unlink(file.c_str()) != 0)
      problems.push_back("cannot remove " + file.string() + ": " + std::strerror(errno));
  }
  return problems;
}

}  // namespace kv::qor
