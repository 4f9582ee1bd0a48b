/*
 * Supplies the current instant from a replaceable clock and prints instants as local time with
 * their offset.
 */
#include "src/core/clock.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <cstdlib>

namespace kv {
namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

const SystemClock system_clock_instance;
std::atomic<const Clock*> current_clock{nullptr};

}  // namespace

const Clock& clock() {
  const Clock* c = current_clock.load();
  return c ? *c : system_clock_instance;
}

// Only the pointer is kept, so the replacement must outlive its use as the current clock.
void set_clock(const Clock* replacement) { current_clock.store(replacement); }

LocalDateTime to_local(TimePoint t) {
  // Floor rounds towards the past, also before 1970: -0.5 s becomes -1, not 0.
  std::time_t secs = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(t));
  std::tm tm{};
  // localtime_r need not read TZ itself, so tzset comes first.
  tzset();
  localtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_gmtoff};
}

std::string format_rfc3339(TimePoint t) {
  LocalDateTime l = to_local(t);
  long off = l.utc_offset_seconds;
  char sign = off < 0 ? '-' : '+';
  // The sign is printed apart from the digits: -12600 gives '-', 12600 / 3600 = 3 and 1800 / 60 =
  // 30, so "-03:30".
  off = std::labs(off);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", l.year,
                l.month, l.day, l.hour, l.minute, l.second, sign, off / 3600,
                (off % 3600) / 60);
  return buf;
}

std::string now_rfc3339() { return format_rfc3339(clock().now()); }

}  // namespace kv
