#include "src/secrets/key_file.hpp"

#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "src/core/clock.hpp"
#include "src/core/file_env.hpp"
#include "src/core/files.hpp"
#include "src/core/os_ports.hpp"
#include "src/core/uuid.hpp"
#include "src/secrets/key_codec.hpp"
#include "src/secrets/secrets_error.hpp"

namespace kv::secrets {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
  throw SecretsError(what + " " + path.string() + ": " + std::strerror(err));
}

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
  throw SecretsError("the key file " + path.string() + " " + why + "; it is not used");
}

using files::Fd;
using files::file_env;

// What the key file held when it was read, and which file that was.
struct Inspected {
  enum class State { Missing, Key, Damaged };
  State state = State::Missing;
  KeyBytes key{};
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads the key file only when it is the user's own regular file. It is
// opened without following a link, and without blocking, so that a FIFO put
// in its place cannot hold the program, then judged by what was opened.
Inspected inspect(const std::filesystem::path& path) {
  Fd fd;
  try {
    fd = files::open_for_reading(path, {.follow_link = false});
  } catch (const files::FileError& e) {
    if (e.code() == ENOENT) return {};
    if (e.code() == ELOOP) refuse(path, "is a symbolic link");
    if (e.code() == EISDIR || e.code() == files::kNotRegularFile) refuse(path, "is not a regular file");
    fail("cannot read the key file", path, e.code());
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("cannot read the key file", path, errno);
  if (st.st_uid != ::geteuid()) refuse(path, "belongs to another user");
  if ((st.st_mode & 07077) != 0) {
    // Made private again rather than refused: its key may already have been
    // read by others, but refusing the file would lose every value sealed
    // under it.
    if (::fchmod(fd.get(), 0600) != 0) fail("cannot make the key file private", path, errno);
  }

  std::string text(256, '\0');
  size_t size = 0;
  while (size < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot read the key file", path, errno);
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  auto key = decode_key(std::string_view(text.data(), size));
  OPENSSL_cleanse(text.data(), text.size());

  Inspected found;
  found.state = key ? Inspected::State::Key : Inspected::State::Damaged;
  if (key) found.key = *key;
  found.device = st.st_dev;
  found.inode = st.st_ino;
  return found;
}

// "20250314-093005" in local time, for the name of a file set aside.
std::string time_stamp() {
  LocalDateTime t = to_local(clock().now());
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Moves a damaged key file to "master.key.corrupt-<time>" beside it, kept
// rather than deleted: it is the only trace of the values sealed under it. A
// file that another program has already replaced is left alone.
void set_aside(const std::filesystem::path& path, const Inspected& damaged) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_dev != damaged.device || st.st_ino != damaged.inode)
    return;
  const std::string stem = path.string() + ".corrupt-" + time_stamp();
  // A link never replaces an older file set aside in the same second.
  for (int n = 0;; ++n) {
    const std::string aside = n == 0 ? stem : stem + "-" + std::to_string(n);
    if (file_env().link(path.c_str(), aside.c_str()) == 0) break;
    if (errno != EEXIST || n >= 99) fail("cannot set the damaged key file aside", path, errno);
  }
  if (file_env().unlink(path.c_str()) != 0 && errno != ENOENT)
    fail("cannot set the damaged key file aside", path, errno);
  files::sync_folder(path.parent_path());
}

// Writes a new key to a private temporary file, then links it into place:
// the link fails when another program got there first, and nobody ever sees
// a half-written key file.
void create_key_file(const std::filesystem::path& path, const KeyBytes& key) {
  const auto dir = path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create the folder", dir, errno);

  std::optional<files::StagedFile> staged;
  try {
    staged.emplace(files::StagedFile::create(
        dir, [] { return "master.key." + new_uuid_v4() + ".tmp"; }, 0600));
  } catch (const files::FileError& e) {
    fail("cannot create the key file", e.path(), e.code());
  }
  std::string text = encode_key(key) + "\n";
  try {
    staged->write(text);
    OPENSSL_cleanse(text.data(), text.size());
    staged->sync();
  } catch (const files::FileError& e) {
    OPENSSL_cleanse(text.data(), text.size());
    fail("cannot write the key file", e.path(), e.code());
  }
  try {
    staged->link_as(path);
  } catch (const files::FileError& e) {
    fail("cannot create the key file", path, e.code());
  }
}

}  // namespace

std::filesystem::path key_file_path() {
  try {
    return user_folders().config_home() / "Kelvarion" / "master.key";
  } catch (const OsError& e) {
    throw SecretsError(e.what());
  }
}

std::optional<KeyBytes> read_key_file() {
  std::filesystem::path path;
  try {
    path = key_file_path();
  } catch (const SecretsError&) {
    // Without a configuration folder there is no file to open a value with.
    return std::nullopt;
  }
  Inspected found = inspect(path);
  if (found.state != Inspected::State::Key) return std::nullopt;
  return found.key;
}

KeyBytes read_or_create_key_file() {
  const std::filesystem::path path = key_file_path();
  Inspected found = inspect(path);
  if (found.state == Inspected::State::Key) return found.key;
  if (found.state == Inspected::State::Damaged) set_aside(path, found);

  KeyBytes key = random_key();
  create_key_file(path, key);
  OPENSSL_cleanse(key.data(), key.size());
  // Read back: when another program created the file first, its key counts.
  Inspected stored = inspect(path);
  if (stored.state != Inspected::State::Key)
    throw SecretsError("the key file " + path.string() + " could not be created");
  return stored.key;
}

}  // namespace kv::secrets
