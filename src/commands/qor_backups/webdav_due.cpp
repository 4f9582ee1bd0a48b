/*
 * Decides from one stored timestamp whether a WebDAV backup is due. parse_rfc3339 reads the fields
 * at fixed positions, checks their ranges and turns them into UTC seconds since 1970 through
 * days_from_civil; webdav_backup_due compares the result with the time its caller passes in. Text
 * that fails a check becomes nullopt, which counts as due, so a damaged record cannot hold backups
 * up.
 */
#include "src/commands/qor_backups/webdav_due.hpp"

#include <cstdint>

namespace kv::qor {
namespace {

// Reads exactly `n` digits at `pos`.
std::optional<int> digits(std::string_view s, size_t pos, size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count with the year before, which puts the leap day last. 1970-01-01
  // becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<TimePoint> parse_rfc3339(std::string_view s) {
  auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The seconds field was read, so the text has at least 19 characters and these indexes are in
  // range.
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  // The month is tested before days_in_month uses it as an index. Second 60 allows for a leap
  // second.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 60)
    return std::nullopt;
  size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    const size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  long offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else {
    if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return std::nullopt;
    const int sign = s[pos] == '-' ? -1 : 1;
    auto oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
    if (!oh || !om || s[pos + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    offset = sign * (*oh * 3600L + *om * 60L);
    pos += 6;
  }
  if (pos != s.size()) return std::nullopt;
  // Subtracting the offset gives UTC: 10:00:00+08:00 is 36000 - 28800 = 7200, or 02:00.
  const std::int64_t secs = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400 +
                            *hour * 3600 + *minute * 60 + *second - offset;
  return TimePoint(std::chrono::seconds(secs));
}

bool webdav_backup_due(const std::optional<std::string>& last_success_at, TimePoint now) {
  if (!last_success_at) return true;
  const std::optional<TimePoint> last = parse_rfc3339(*last_success_at);
  if (!last) return true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *last);
  // An elapsed 3600 seconds is due and 3599 is not; -300 is still within the slack, -301 is due.
  return elapsed >= kWebdavBackupAge || elapsed < -kWebdavFutureSlack;
}

}  // namespace kv::qor
