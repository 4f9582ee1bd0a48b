#include "src/commands/backup/backup_paths.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "src/commands/backup/backup_error.hpp"

namespace kv {
namespace {

// Length of the valid start of a UTF-8 sequence at s[i] (at least 1 when the
// sequence is broken), and whether it is complete.
size_t utf8_prefix(std::string_view s, size_t i, bool& complete) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = b(i);
  complete = false;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead < 0x80) {
    complete = true;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  size_t k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    unsigned char c = b(i + k);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return k;
  }
  complete = k == len;
  return k;
}

[[noreturn]] void throw_errno() { throw BackupError::io(std::strerror(errno)); }

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  const std::string& s = path.native();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    bool complete;
    size_t n = utf8_prefix(s, i, complete);
    if (complete) out.append(s, i, n);
    else out += "\xEF\xBF\xBD";
    i += n;
  }
  return out;
}

std::string to_slash_path(const std::filesystem::path& path) {
  std::string text = path_text(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

void write_file_replacing(const std::filesystem::path& chosen, std::string_view bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = chosen;
  // A link keeps its place; the file it points to is the one replaced.
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  struct stat old{};
  bool replaces_file = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::random_device rd;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", rd());
    temp = dir / ("." + target.filename().string() + suffix);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw_errno();
  }
  if (fd < 0) throw_errno();
  auto fail = [&]() {
    int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    throw_errno();
  };
  // Lets the start-up pass of another copy sharing the folder tell this file
  // from one a killed export left.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  if (replaces_file) (void)::fchmod(fd, old.st_mode & 07777);
  for (size_t off = 0; off < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    off += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail();
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) fail();
  if (::rename(temp.c_str(), target.c_str()) != 0) fail();
  // The rename itself reaches the disk with the folder.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
}

bool is_replacing_temp_name(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  constexpr size_t kHex = 8;
  // "." + at least one character + "." + hex + ".tmp"
  if (name.size() < 3 + kHex + kTail.size() || name.front() != '.') return false;
  if (name.substr(name.size() - kTail.size()) != kTail) return false;
  std::string_view hex = name.substr(name.size() - kTail.size() - kHex, kHex);
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return name[name.size() - kTail.size() - kHex - 1] == '.';
}

int open_regular_file(const std::filesystem::path& path, std::string& error) {
  // O_NONBLOCK matters only for the open itself: a FIFO without a writer
  // would hold the command thread forever. Reads of a regular file ignore it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) error = std::strerror(errno);
  else if (S_ISREG(st.st_mode)) return fd;
  else if (S_ISDIR(st.st_mode)) error = std::strerror(EISDIR);
  else error = "Not a regular file";
  ::close(fd);
  return -1;
}

}  // namespace kv
