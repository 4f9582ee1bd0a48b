#pragma once
// The four periods of done work, the keys that name one concrete day or ISO
// week, and the days a period covers. Keys come from the local calendar date
// of kv::clock() (time zone from TZ); each call reads the clock afresh.
#include <optional>
#include <string>
#include <string_view>

#include "src/period/calendar.hpp"

namespace kv {

enum class AnalysisPeriod { Today, Yesterday, Week, LastWeek };

// "today", "yesterday", "week", "last_week": the JSON form and the `type`
// column of analysis_reports.
const char* period_text(AnalysisPeriod period);
// Exact match of one of the four texts.
std::optional<AnalysisPeriod> period_from_text(std::string_view text);

std::string today_key();      // "2026-12-14"
std::string yesterday_key();  // today minus one calendar day
std::string this_week_key();  // "2026-W51"
std::string last_week_key();  // the week of today minus seven calendar days
// The key of a period, by the function above that belongs to it.
std::string period_key(AnalysisPeriod period);

struct WeekRange {
  Date monday;
  Date sunday;
};

// Parses "{year}-W{week}"; absent for anything that is not a valid week key.
std::optional<WeekRange> parse_week_key(std::string_view key);

// The days a period covers as "%Y-%m-%d" texts, both ends included (a day is
// a range of one); absent when the period's key reads back as no week.
struct DayRange {
  std::string first;
  std::string last;
};
std::optional<DayRange> period_days(AnalysisPeriod period);

// Whether a task completed at `completed_at` belongs to `days`. The date is
// the first ten bytes of the text, as it was written at completion and never
// converted to the current offset; a shorter text, or a cut that would split
// a character, has no date and belongs to no period.
bool completed_within(const std::optional<DayRange>& days, std::string_view completed_at);

// The least text above every completion text that completed_within keeps for
// `days`: the last day with its final byte raised by one. Every such text
// sorts byte-wise in [days.first, completed_before(days)), so an index range
// over it finds them all (and a few texts with no date, which the filter then
// refuses).
std::string completed_before(const DayRange& days);

}  // namespace kv
