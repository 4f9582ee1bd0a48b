#include "platform/linux/ports/harness.hpp"

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace kv::platform {

std::optional<std::filesystem::path> harness_dir() {
  const char* dir = std::getenv("KELVARION_TEST_HARNESS");
  if (!dir || dir[0] != '/') return std::nullopt;
  return std::filesystem::path(dir);
}

void harness_note(const std::string& what) {
  auto dir = harness_dir();
  if (!dir) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  long long ns = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  static std::mutex m;
  std::lock_guard lock(m);
  std::ofstream out(*dir / "events.log", std::ios::app);
  out << ns << ' ' << what << '\n';
}

}  // namespace kv::platform
