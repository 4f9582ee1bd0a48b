/*
 * Appends lines, plain or timestamped, to files in one process-wide folder; until a folder is set,
 * appending does nothing.
 */
#include "platform/linux/ports/harness.hpp"

#include <time.h>

#include <fstream>
#include <mutex>

namespace kv::platform {
namespace {

std::optional<std::filesystem::path>& folder() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

}  // namespace

void set_harness_dir(std::filesystem::path dir) { folder() = std::move(dir); }

std::optional<std::filesystem::path> harness_dir() { return folder(); }

void harness_note(const std::string& what) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds merge into one integer: 12 s and 345 ns give 12000000345.
  long long ns = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  harness_append("events.log", std::to_string(ns) + ' ' + what);
}

void harness_append(const std::string& file, const std::string& line) {
  auto dir = harness_dir();
  if (!dir) return;
  // One lock covers all file names; the stream closes, and so flushes, before it is released.
  static std::mutex m;
  std::lock_guard lock(m);
  std::ofstream out(*dir / file, std::ios::app);
  out << line << '\n';
}

}  // namespace kv::platform
