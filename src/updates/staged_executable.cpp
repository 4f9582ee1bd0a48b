#include "src/updates/staged_executable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "src/updates/update_error.hpp"

namespace kv::updates {
namespace {

[[noreturn]] void failed(int code, const std::string& what) {
  const bool refused = code == EACCES || code == EPERM || code == EROFS;
  throw UpdateError(refused ? "updater.not_writable" : "updater.install_failed",
                    what + ": " + std::strerror(code));
}

}  // namespace

StagedExecutable::StagedExecutable(std::filesystem::path target) : target_(std::move(target)) {
  std::string pattern =
      (target_.parent_path() / ("." + target_.filename().string() + ".update-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) failed(errno, "cannot create a file in " + target_.parent_path().string());
  fd_ = files::Fd(fd);
  path_ = name.data();
}

StagedExecutable::~StagedExecutable() {
  if (!committed_) ::unlink(path_.c_str());
}

void StagedExecutable::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed(errno, "cannot write " + path_.string());
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void StagedExecutable::commit() {
  if (::fchmod(fd_.get(), 0755) != 0) failed(errno, "cannot make " + path_.string() + " executable");
  if (::fsync(fd_.get()) != 0) failed(errno, "cannot write " + path_.string() + " to the disk");
  if (::rename(path_.c_str(), target_.c_str()) != 0)
    failed(errno, "cannot put " + path_.string() + " in place of " + target_.string());
  committed_ = true;
  files::Fd folder(::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) (void)::fsync(folder.get());
}

}  // namespace kv::updates
