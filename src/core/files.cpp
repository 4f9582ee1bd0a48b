/*
 * Opens, reads and writes files through small owning objects and turns failed system calls into
 * FileError. Replacing a file follows a fixed order on a StagedFile: create, set the mode, write,
 * sync, then rename over the target. Reads by path open through open_for_reading, which accepts
 * only regular files, and read_up_to then drains the descriptor. PrivateFile and StagedFile unlink
 * their name in the destructor unless a flag says there is nothing to remove.
 */
#include "src/core/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "src/core/file_env.hpp"

namespace kv::files {
namespace fs = std::filesystem;

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int Fd::release() { return std::exchange(fd_, -1); }

namespace {

const char* error_text(int code) {
  return code == kNotRegularFile ? "Not a regular file" : std::strerror(code);
}

}  // namespace

FileError::FileError(int code, std::filesystem::path path)
    : std::runtime_error(error_text(code)), code_(code), path_(std::move(path)) {}

namespace {

// A new file at `path`, or an empty Fd with errno set.
Fd open_new(const fs::path& path, mode_t mode) {
  return Fd(file_env().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

fs::path folder_of(const fs::path& path) {
  // A bare name such as "a.txt" has an empty parent path, which cannot be opened as a folder.
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

}  // namespace

void write_all(int fd, std::string_view bytes, const fs::path& path) {
  for (size_t off = 0; off < bytes.size();) {
    ssize_t n = file_env().write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, path);
    }
    off += static_cast<size_t>(n);
  }
}

void sync(int fd, const fs::path& path) {
  if (file_env().fsync(fd) != 0) throw FileError(errno, path);
}

Fd create_new_file(const fs::path& path, mode_t mode) {
  Fd fd = open_new(path, mode);
  if (!fd.valid()) throw FileError(errno, path);
  return fd;
}

void write_new_file(const fs::path& path, std::string_view bytes, mode_t mode) {
  Fd fd = create_new_file(path, mode);
  try {
    write_all(fd.get(), bytes, path);
    sync(fd.get(), path);
    // Releasing first leaves fd empty, so the destructor does not close the same number again
    // after a failed close.
    if (::close(fd.release()) != 0) throw FileError(errno, path);
  } catch (...) {
    // A create that failed threw before the try, so a file that was already at path is not removed
    // here.
    file_env().unlink(path.c_str());
    throw;
  }
}

void rename_file(const fs::path& from, const fs::path& to) {
  if (file_env().rename(from.c_str(), to.c_str()) != 0) throw FileError(errno, to);
}

void sync_folder(const fs::path& path) {
  Fd folder(file_env().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (folder.valid()) (void)file_env().fsync(folder.get());
}

void replace_file(const fs::path& chosen, std::string_view bytes) {
  std::error_code ec;
  fs::path target = chosen;
  // A rename replaces a link itself and not the file behind it, so the link is resolved first. The
  // temporary file then also lands beside the real file.
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  struct stat old{};
  const bool replaces_file = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::random_device rd;
  // The name is drawn again on each attempt. For the target "a.json" and the value 0x12ab it is
  // ".a.json.000012ab.tmp".
  StagedFile staged = StagedFile::create(folder_of(target), [&] {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", rd());
    return "." + target.filename().string() + suffix;
  }, 0666);
  // fchmod ignores the umask, so an old mode of 0666 comes back exactly. It must run before
  // sync(), which closes the descriptor. If it is refused, the new file keeps its creation mode.
  if (replaces_file) (void)::fchmod(staged.fd(), old.st_mode & 07777);
  staged.write(bytes);
  staged.sync();
  staged.rename_over(target);
}

bool is_replace_temp_name(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  constexpr size_t kHex = 8;
  // "." + at least one character + "." + hex + ".tmp"
  if (name.size() < 3 + kHex + kTail.size() || name.front() != '.') return false;
  if (name.substr(name.size() - kTail.size()) != kTail) return false;
  // Counted from the end, as the target's name may itself contain dots. In ".a.0012ab34.tmp", the
  // shortest form with 15 characters, the hex starts at index 3 and the dot before it is at 2.
  std::string_view hex = name.substr(name.size() - kTail.size() - kHex, kHex);
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return name[name.size() - kTail.size() - kHex - 1] == '.';
}

Fd open_for_reading(const fs::path& path, ReadOpen how) {
  // O_NONBLOCK matters only for the open itself: a FIFO without a writer
  // would hold the caller forever. Reads of a regular file ignore it.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (how.follow_link ? 0 : O_NOFOLLOW);
  Fd fd(file_env().open(path.c_str(), flags, 0));
  if (!fd.valid()) throw FileError(errno, path);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) throw FileError(errno, path);
  if (S_ISREG(st.st_mode)) return fd;
  throw FileError(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile, path);
}

Fd open_folder(const fs::path& path, ReadOpen how) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (how.follow_link ? 0 : O_NOFOLLOW);
  Fd fd(file_env().open(path.c_str(), flags, 0));
  if (!fd.valid()) throw FileError(errno, path);
  return fd;
}

Fd open_regular_file(const fs::path& path, std::string& error) {
  try {
    return open_for_reading(path);
  } catch (const FileError& e) {
    error = e.what();
    return Fd();
  }
}

namespace {

// Reads what `fd` holds up to `limit` bytes; one byte more fails with EFBIG.
std::string read_up_to(int fd, size_t limit) {
  std::string bytes;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // Refuses on the reported size alone, before any read. The loop checks again, since the file
    // can still grow.
    if (size > limit) throw FileError(EFBIG, {});
    bytes.reserve(static_cast<size_t>(size));
  }
  char buf[64 * 1024];
  for (;;) {
    // Asks for at most one byte past the limit, enough to tell that the
    // file went beyond it.
    const size_t room = limit - bytes.size();
    // With a limit of 10 and nothing read, want is 11: getting 11 bytes exceeds room and fails,
    // while 10 bytes leave room at 0 and the next one-byte read must find the end. The comparison
    // also keeps room + 1 from overflowing when limit is SIZE_MAX.
    const size_t want = room < sizeof buf ? room + 1 : sizeof buf;
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, {});
    }
    if (n == 0) return bytes;
    if (static_cast<size_t>(n) > room) throw FileError(EFBIG, {});
    bytes.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

std::string read_all(int fd) { return read_up_to(fd, SIZE_MAX); }

std::string read_file(const fs::path& path, size_t limit) {
  Fd fd = open_for_reading(path);
  try {
    return read_up_to(fd.get(), limit);
  } catch (const FileError& e) {
    throw FileError(e.code(), path);
  }
}


PrivateFile::PrivateFile(Fd fd, fs::path path, bool named)
    : fd_(std::move(fd)), path_(std::move(path)), named_(named) {}

// Clearing the source's named_ leaves one owner of the name, so the moved-from object does not
// unlink anything.
PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)), named_(std::exchange(other.named_, false)) {}

// The body runs before fd_ is destroyed, so a named file loses its name while its lock is still
// held.
PrivateFile::~PrivateFile() {
  if (named_) file_env().unlink(path_.c_str());
}

PrivateFile PrivateFile::create(const fs::path& dir, const std::string& fallback_name) {
  // O_EXCL keeps the unnamed file from ever being linked into a folder.
  Fd unnamed(file_env().open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
  // An unnamed file that cannot be reopened through /proc is passed over too: control falls
  // through to the named file, and unnamed closes on return.
  if (unnamed.valid()) {
    fs::path reopen = "/proc/self/fd/" + std::to_string(unnamed.get());
    // Without /proc the importer could not open it by path.
    if (::access(reopen.c_str(), R_OK) == 0) return PrivateFile(std::move(unnamed), std::move(reopen), false);
  } else if (errno != EOPNOTSUPP && errno != EISDIR) {
    // EISDIR: a kernel that predates O_TMPFILE read it as a folder's open.
    throw FileError(errno, dir);
  }

  fs::path named = dir / fallback_name;
  Fd fd = create_new_file(named, 0600);
  PrivateFile file(std::move(fd), std::move(named), true);
  // A new file no one else has opened yet: the lock cannot be refused.
  (void)::flock(file.fd(), LOCK_EX | LOCK_NB);
  return file;
}

void PrivateFile::write(std::string_view bytes) { write_all(fd_.get(), bytes, path_); }

std::string PrivateFile::read_whole() const {
  std::string bytes;
  struct stat st{};
  if (::fstat(fd_.get(), &st) == 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[64 * 1024];
  // pread takes its own position and leaves the descriptor's offset alone, so a write after
  // read_whole still appends.
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd_.get(), buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, path_);
    }
    if (n == 0) return bytes;
    bytes.append(buf, static_cast<size_t>(n));
    at += n;
  }
}

StagedFile::StagedFile(Fd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)), placed_(std::exchange(other.placed_, true)) {}

StagedFile::~StagedFile() {
  if (!placed_) file_env().unlink(path_.c_str());
}

StagedFile StagedFile::create(const fs::path& dir, const std::function<std::string()>& next_name,
                              mode_t mode) {
  fs::path path;
  // Only a taken name leads to another try; other errors throw at once. After 16 taken names the
  // last one is reported with EEXIST.
  for (int attempt = 0; attempt < 16; ++attempt) {
    path = dir / next_name();
    Fd fd = open_new(path, mode);
    if (fd.valid()) {
      // A new file no one else has opened yet: the lock cannot be refused.
      (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
      return StagedFile(std::move(fd), std::move(path));
    }
    if (errno != EEXIST) throw FileError(errno, path);
  }
  throw FileError(EEXIST, path);
}

void StagedFile::write(std::string_view bytes) { write_all(fd_.get(), bytes, path_); }

void StagedFile::set_mode(mode_t mode) {
  if (::fchmod(fd_.get(), mode) != 0) throw FileError(errno, path_);
}

void StagedFile::sync() {
  files::sync(fd_.get(), path_);
  // Closed before the file is put in place because close can still report a write error, and the
  // target must stay untouched then.
  if (::close(fd_.release()) != 0) throw FileError(errno, path_);
}

void StagedFile::rename_over(const fs::path& target) {
  rename_file(path_, target);
  // Set only after the rename worked: if that throws, the destructor still removes the temporary
  // file.
  placed_ = true;
  sync_folder(folder_of(path_));
}

bool StagedFile::link_as(const fs::path& target) {
  const int linked = file_env().link(path_.c_str(), target.c_str());
  // Saved at once, because the unlink below may overwrite errno.
  const int error = errno;
  file_env().unlink(path_.c_str());
  placed_ = true;
  if (linked != 0 && error != EEXIST) throw FileError(error, target);
  sync_folder(folder_of(path_));
  return linked == 0;
}

}  // namespace kv::files
