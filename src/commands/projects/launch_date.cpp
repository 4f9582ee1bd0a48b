/*
 * Checks a date in two steps, first the exact ten-character shape and then whether the calendar
 * has that day.
 */
#include "src/commands/projects/launch_date.hpp"

#include <chrono>

namespace kv {
namespace {

bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Needs digits only, so call digits first; "2025" gives 2025.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

bool is_calendar_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return false;
  // "2024-02-29" passes, "2025-02-29" fails ok(), as do month 00 and day 32.
  std::chrono::year_month_day date{std::chrono::year(number(y)),
                                   std::chrono::month(static_cast<unsigned>(number(m))),
                                   std::chrono::day(static_cast<unsigned>(number(d)))};
  return date.ok();
}

}  // namespace kv
