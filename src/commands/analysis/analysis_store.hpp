#pragma once
// Every statement on the `analysis_reports` table, the backup's part
// included. Each runs on the locked connection and throws db::SqliteError.
#include <cstdint>
#include <optional>
#include <string>

#include "src/db/connection.hpp"
#include "src/period/period.hpp"
#include "src/period/period_reports.hpp"
#include "src/records/table_rows.hpp"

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

// The backup's part: every row as stored, the existence check of a merge
// and its preview, the update or the insert of one archived row, and
// clearing the table.
void each_report_row(db::Connection& conn, const RowVisitor<ReportRow>& visit);
bool report_exists(db::Connection& conn, const std::string& type, const std::string& period_key);
void update_report_row(db::Connection& conn, const ReportRow& row);
void insert_report_row(db::Connection& conn, const ReportRow& row);
void clear_report_rows(db::Connection& conn);

}  // namespace kv
