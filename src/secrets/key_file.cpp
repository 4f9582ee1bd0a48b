#include "src/secrets/key_file.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/user_dirs.hpp"
#include "src/core/uuid.hpp"
#include "src/secrets/key_codec.hpp"
#include "src/secrets/secrets_error.hpp"

namespace kv::secrets {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
  throw SecretsError(what + " " + path.string() + ": " + std::strerror(err));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

void write_all(int fd, const std::string& text, const std::filesystem::path& path) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write the key file", path, errno);
    done += static_cast<size_t>(n);
  }
}

// Writes a new key to a private temporary file, then links it into place:
// the link fails when another program got there first, and nobody ever sees
// a half-written key file.
void create_key_file(const std::filesystem::path& path, const KeyBytes& key) {
  const auto dir = path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create the folder", dir, errno);

  const auto tmp = dir / ("master.key." + new_uuid_v4() + ".tmp");
  {
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) fail("cannot create the key file", tmp, errno);
    std::string text = encode_key(key) + "\n";
    try {
      write_all(fd.get(), text, tmp);
    } catch (...) {
      OPENSSL_cleanse(text.data(), text.size());
      ::unlink(tmp.c_str());
      throw;
    }
    OPENSSL_cleanse(text.data(), text.size());
    if (::fsync(fd.get()) != 0) {
      int err = errno;
      ::unlink(tmp.c_str());
      fail("cannot write the key file", tmp, err);
    }
  }
  int linked = ::link(tmp.c_str(), path.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (linked != 0 && err != EEXIST) fail("cannot create the key file", path, err);
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
}

}  // namespace

std::optional<std::filesystem::path> key_file_path() {
  auto config = platform::config_home();
  if (!config) return std::nullopt;
  return *config / "Kelvarion" / "master.key";
}

std::optional<KeyBytes> read_key_file() {
  auto path = key_file_path();
  if (!path) return std::nullopt;
  Fd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail("cannot read the key file", *path, errno);
  }
  std::string text(256, '\0');
  size_t size = 0;
  while (size < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot read the key file", *path, errno);
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  auto key = decode_key(std::string_view(text.data(), size));
  OPENSSL_cleanse(text.data(), text.size());
  if (!key) throw SecretsError("the key file " + path->string() + " holds no valid key");
  return key;
}

KeyBytes read_or_create_key_file() {
  if (auto key = read_key_file()) return *key;
  auto path = key_file_path();
  if (!path) throw SecretsError("no home folder for the key file");
  KeyBytes key = random_key();
  create_key_file(*path, key);
  // Read back: when another program created the file first, its key counts.
  auto stored = read_key_file();
  OPENSSL_cleanse(key.data(), key.size());
  if (!stored) throw SecretsError("the key file " + path->string() + " vanished");
  return *stored;
}

}  // namespace kv::secrets
