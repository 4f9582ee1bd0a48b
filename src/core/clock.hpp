#pragma once
// The local clock behind an interface, so tests can stand on any instant
// (time zones come from TZ, as for the rest of the process).
#include <chrono>
#include <cstdint>
#include <string>

namespace kv {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// The clock every part of the program reads. Tests may swap it; pass nullptr
// to return to the system clock.
const Clock& clock();
void set_clock(const Clock* replacement);

// A clock that stays where tests put it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(TimePoint at) : at_(at) {}
  TimePoint now() const override { return at_; }
  void set(TimePoint at) { at_ = at; }
  void advance(std::chrono::seconds by) { at_ += by; }

 private:
  TimePoint at_;
};

struct LocalDateTime {
  int year, month, day, hour, minute, second;
  long utc_offset_seconds;
};

LocalDateTime to_local(TimePoint t);

// RFC 3339 in local time, whole seconds, numeric offset (+00:00, never "Z").
std::string format_rfc3339(TimePoint t);
std::string now_rfc3339();

}  // namespace kv
