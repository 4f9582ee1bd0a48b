#include "src/period/period_reports.hpp"

#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"

namespace kv {
namespace {

constexpr const char* kStoreReportSql =
    "INSERT INTO analysis_reports (type, period_key, content, created_at)\n"
    "         VALUES (?1, ?2, ?3, ?4)\n"
    "         ON CONFLICT(type, period_key) DO UPDATE SET content = ?3, created_at = ?4";

constexpr const char* kReadReportSql =
    "SELECT period_key, content, created_at FROM analysis_reports\n"
    "             WHERE type = ?1 AND period_key = ?2";

}  // namespace

Json to_json(const AnalysisReport& report) {
  Json j = Json::object();
  j["periodKey"] = report.period_key;
  j["content"] = report.content;
  j["createdAt"] = report.created_at;
  return j;
}

std::optional<AnalysisReport> read_period_report(db::Connection& conn, AnalysisPeriod period,
                                                 const std::string& key) {
  return db::query_optional<AnalysisReport>(
      conn, kReadReportSql, {std::string(period_text(period)), key}, [](const db::Row& r) {
        return AnalysisReport{r.text(0), r.text(1), r.text(2)};
      });
}

AnalysisReport store_period_report(db::Connection& conn, AnalysisPeriod period,
                                   const std::string& key, const std::string& content) {
  AnalysisReport report{key, content, now_rfc3339()};
  conn.execute(kStoreReportSql,
               {std::string(period_text(period)), key, content, report.created_at});
  return report;
}

}  // namespace kv
