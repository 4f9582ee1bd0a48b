/*
 * Names periods by date and reads week keys back into days. Each key starts from local_today(),
 * shifted by whole days before the ISO week is taken. In the other direction parse_week_key splits
 * the text, reads both halves with the strict integer parsers and leaves it to iso_week_monday to
 * say whether that week exists. Nothing is cached, so calls on either side of midnight can give
 * different keys.
 */
#include <cstdint>

#include "src/period/period.hpp"

namespace kv {
namespace {

bool all_digits(std::string_view s) {
  // Refusing the empty text here is what makes a bare sign, or a key such as "2026-W", fail in
  // both parsers.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Optional single "+" or "-", then one or more ASCII digits, in int32 range.
std::optional<std::int32_t> parse_i32(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : s) {
    magnitude = magnitude * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    // 2147483648 must pass here as the magnitude of the least int32; without a minus sign the
    // check below refuses it.
    if (magnitude > 2147483648LL) return std::nullopt;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Optional single "+", then one or more ASCII digits, in uint32 range.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 4294967295ULL) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

const char* period_text(AnalysisPeriod period) {
  switch (period) {
    case AnalysisPeriod::Today: return "today";
    case AnalysisPeriod::Yesterday: return "yesterday";
    case AnalysisPeriod::Week: return "week";
    case AnalysisPeriod::LastWeek: return "last_week";
  }
  return "today";
}

std::optional<AnalysisPeriod> period_from_text(std::string_view text) {
  if (text == "today") return AnalysisPeriod::Today;
  if (text == "yesterday") return AnalysisPeriod::Yesterday;
  if (text == "week") return AnalysisPeriod::Week;
  if (text == "last_week") return AnalysisPeriod::LastWeek;
  return std::nullopt;
}

std::string today_key() { return format_day(local_today()); }
std::string yesterday_key() { return format_day(add_days(local_today(), -1)); }
std::string this_week_key() { return format_week_key(iso_week_of(local_today())); }
// The seven days come off the date, not the week number, so the turn of the year works: 2027-01-04
// lies in 2027-W01, and 2026-12-28 gives 2026-W53.
std::string last_week_key() { return format_week_key(iso_week_of(add_days(local_today(), -7))); }

std::string period_key(AnalysisPeriod period) {
  switch (period) {
    case AnalysisPeriod::Today: return today_key();
    case AnalysisPeriod::Yesterday: return yesterday_key();
    case AnalysisPeriod::Week: return this_week_key();
    case AnalysisPeriod::LastWeek: return last_week_key();
  }
  return today_key();
}

std::optional<WeekRange> parse_week_key(std::string_view key) {
  // Searching for both characters keeps the minus of a negative year from being the split. Padding
  // is not required: "+2026-W1" reads as the same week as "2026-W01".
  size_t split = key.find("-W");
  if (split == std::string_view::npos) return std::nullopt;
  auto year = parse_i32(key.substr(0, split));
  auto week = parse_u32(key.substr(split + 2));
  if (!year || !week) return std::nullopt;
  auto monday = iso_week_monday(*year, *week);
  if (!monday) return std::nullopt;
  return WeekRange{*monday, add_days(*monday, 6)};
}

}  // namespace kv
