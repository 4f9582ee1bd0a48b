#pragma once
// Calendar dates for period keys: local "today", day and ISO-week formatting.
// Every step is date arithmetic on std::chrono calendar types, so a daylight
// saving change never skips or repeats a day.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

using Date = std::chrono::year_month_day;

// The calendar date of the current instant in the local time zone.
Date local_today();

Date add_days(Date d, int days);

// "%Y-%m-%d".
std::string format_day(Date d);

struct IsoWeek {
  int year;  // ISO week-based year
  unsigned week;
};

IsoWeek iso_week_of(Date d);
// "{year}-W{week:02}".
std::string format_week_key(IsoWeek w);

// The Monday of ISO week `week` of ISO year `year`; absent for week 0, a week
// beyond the year's 52 or 53, or a year outside the calendar range.
std::optional<Date> iso_week_monday(std::int64_t year, std::uint64_t week);

}  // namespace kv
