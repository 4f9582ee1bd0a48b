#pragma once
// The stored AI review of one period instance: one row of analysis_reports per
// (period type, period key).
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/db/connection.hpp"
#include "src/period/period.hpp"

namespace kv {

struct AnalysisReport {
  std::string period_key;
  std::string content;     // the review as the AI service returned it
  std::string created_at;  // RFC 3339, local
};

Json to_json(const AnalysisReport& report);

// The stored review of the period under `key`, absent when there is none.
// Throws db::SqliteError.
std::optional<AnalysisReport> read_period_report(db::Connection& conn, AnalysisPeriod period,
                                                 const std::string& key);

// Stores (or replaces, keeping the row id) the review of the period under
// `key`, stamped with the current time, and returns it as stored. Throws
// db::SqliteError.
AnalysisReport store_period_report(db::Connection& conn, AnalysisPeriod period,
                                   const std::string& key, const std::string& content);

}  // namespace kv
