#include "src/period/calendar.hpp"

#include <cstdio>
#include <cstdlib>

#include "src/core/clock.hpp"

namespace kv {
namespace {

using namespace std::chrono;

// Keeps a little room at both ends so that a week's Monday and Sunday around
// New Year stay representable.
constexpr int kMinYear = -32766;
constexpr int kMaxYear = 32766;

unsigned iso_weekday(sys_days d) { return weekday(d).iso_encoding(); }  // Monday 1 .. Sunday 7

sys_days monday_of_week_one(int iso_year) {
  // 4 January always lies in week 1.
  sys_days jan4 = sys_days(year(iso_year) / January / 4);
  return jan4 - days(iso_weekday(jan4) - 1);
}

}  // namespace

Date local_today() {
  LocalDateTime l = to_local(clock().now());
  return year(l.year) / month(static_cast<unsigned>(l.month)) / day(static_cast<unsigned>(l.day));
}

Date add_days(Date d, int n) { return Date(sys_days(d) + days(n)); }

std::string format_day(Date d) {
  int y = static_cast<int>(d.year());
  char buf[32];
  if (y >= 0 && y <= 9999)
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
  else
    std::snprintf(buf, sizeof buf, "%c%04d-%02u-%02u", y < 0 ? '-' : '+', std::abs(y),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

IsoWeek iso_week_of(Date d) {
  sys_days day_point = sys_days(d);
  // The week belongs to the year that holds its Thursday.
  sys_days thursday = day_point - days(iso_weekday(day_point)) + days(4);
  int iso_year = static_cast<int>(Date(thursday).year());
  sys_days jan1 = sys_days(year(iso_year) / January / 1);
  auto week = static_cast<unsigned>((thursday - jan1).count() / 7 + 1);
  return {iso_year, week};
}

std::string format_week_key(IsoWeek w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d-W%02u", w.year, w.week);
  return buf;
}

std::optional<Date> iso_week_monday(std::int64_t iso_year, std::uint64_t week) {
  if (iso_year < kMinYear || iso_year > kMaxYear || week == 0) return std::nullopt;
  int y = static_cast<int>(iso_year);
  // 28 December always lies in the year's last week.
  unsigned weeks_in_year = iso_week_of(year(y) / December / 28).week;
  if (week > weeks_in_year) return std::nullopt;
  return Date(monday_of_week_one(y) + days(7 * static_cast<int>(week - 1)));
}

}  // namespace kv
