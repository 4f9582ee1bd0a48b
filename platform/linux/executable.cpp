/*
 * Reads this process's own path from the kernel once and keeps it, and names the platform by the
 * architecture compiled for.
 */
#include "platform/linux/executable.hpp"

#include <unistd.h>

#include <vector>

namespace kv::shell {

const std::filesystem::path& running_executable() {
  static const std::filesystem::path path = [] {
    std::vector<char> buffer(4096);
    // readlink adds no terminator, so the path is built from the returned length; failure gives an
    // empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(n)))
                 : std::filesystem::path();
  }();
  return path;
}

std::string update_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#else
  return "linux-unknown";
#endif
}

}  // namespace kv::shell
