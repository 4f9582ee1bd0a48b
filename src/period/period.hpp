#pragma once
// The four periods of done work, the keys that name one concrete day or ISO
// week, and the done tasks of a period. Keys come from the local calendar date
// of kv::clock() (time zone from TZ); each call reads the clock afresh.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/db/connection.hpp"
#include "src/period/calendar.hpp"
#include "src/records/task.hpp"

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

// The done tasks whose completion date falls in the period, latest completion
// first (ties by id), each with its project's name and icon. The caller holds
// the Db lock. Throws db::SqliteError.
std::vector<Task> query_period_tasks(db::Connection& conn, AnalysisPeriod period);

}  // namespace kv
