#pragma once
// Every statement on the `analysis_reports` table, save the backup's bulk
// copies. Each runs on the locked connection and throws db::SqliteError.
#include <cstdint>
#include <optional>
#include <string>

#include "src/db/connection.hpp"
#include "src/period/period.hpp"
#include "src/period/period_reports.hpp"

namespace kv {

// The stored review of the period under `key`, absent when there is none.
std::optional<AnalysisReport> read_period_report(db::Connection& conn, AnalysisPeriod period,
                                                 const std::string& key);

// Stores (or replaces, keeping the row id) the review of the period under
// `key`, stamped with the current time, and returns it as stored.
AnalysisReport store_period_report(db::Connection& conn, AnalysisPeriod period,
                                   const std::string& key, const std::string& content);

// Stored period reviews of every kind.
std::int64_t count_period_reports(db::Connection& conn);

// At start-up: every "today" review of another day than `today` becomes a
// "yesterday" review, or is dropped when that day's "yesterday" review
// exists.
void roll_over_stale_today_reports(db::Connection& conn, const std::string& today);

}  // namespace kv
