/*
 * Keeps the stored reviews of the analysis_reports table, where a type and a period_key together
 * name one review. Period code reads and upserts single reviews through AnalysisPeriod, while the
 * backup functions move whole ReportRow records with the type as plain text. No function here
 * opens a transaction, so a caller that needs several calls to succeed or fail together must open
 * one around them.
 */
#include "src/commands/analysis/analysis_store.hpp"

#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"

namespace kv {
namespace {

// The conflict target needs a unique constraint over exactly (type, period_key); SQLite refuses
// the statement without one. ?3 and ?4 serve both the insert and the update, so four values are
// bound once.
constexpr const char* kStoreReportSql =
    "INSERT INTO analysis_reports (type, period_key, content, created_at)\n"
    "         VALUES (?1, ?2, ?3, ?4)\n"
    "         ON CONFLICT(type, period_key) DO UPDATE SET content = ?3, created_at = ?4";

// read_period_report picks the columns by position, so their order here must match the order of
// the AnalysisReport fields it fills.
constexpr const char* kReadReportSql =
    "SELECT period_key, content, created_at FROM analysis_reports\n"
    "             WHERE type = ?1 AND period_key = ?2";

}  // namespace

std::optional<AnalysisReport> read_period_report(db::Connection& conn, AnalysisPeriod period,
                                                 const std::string& key) {
  return db::query_optional<AnalysisReport>(
      conn, kReadReportSql, {std::string(period_text(period)), key}, [](const db::Row& r) {
        return AnalysisReport{r.text(0), r.text(1), r.text(2)};
      });
}

AnalysisReport store_period_report(db::Connection& conn, AnalysisPeriod period,
                                   const std::string& key, const std::string& content) {
  // The time is taken once and kept in the report, so the returned created_at equals the one
  // written to the row.
  AnalysisReport report{key, content, now_rfc3339()};
  conn.execute(kStoreReportSql,
               {std::string(period_text(period)), key, content, report.created_at});
  return report;
}

std::int64_t count_period_reports(db::Connection& conn) {
  return db::query_row_no_args(conn, "SELECT COUNT(*) FROM analysis_reports");
}

// The delete has to run before the update. With `today` = D3 and rows (today, D2) and (yesterday,
// D2), the delete drops the first; otherwise the update would turn it into a second (yesterday,
// D2) and break the unique pair. A (today, D1) without such a twin only changes its type and keeps
// D1 as its key, however old that day is.
void roll_over_stale_today_reports(db::Connection& conn, const std::string& today) {
  conn.execute(
      "DELETE FROM analysis_reports\n"
      "         WHERE type = 'today' AND period_key != ?1\n"
      "           AND period_key IN (\n"
      "             SELECT period_key FROM analysis_reports WHERE type = 'yesterday'\n"
      "           )",
      {today});
  conn.execute(
      "UPDATE analysis_reports SET type = 'yesterday'\n"
      "         WHERE type = 'today' AND period_key != ?1",
      {today});
}

void each_report_row(db::Connection& conn, const RowVisitor<ReportRow>& visit) {
  each_table_row(conn, "SELECT type, period_key, content, created_at FROM analysis_reports", visit);
}

bool report_exists(db::Connection& conn, const std::string& type, const std::string& period_key) {
  return db::row_exists(conn, "SELECT 1 FROM analysis_reports WHERE type = ?1 AND period_key = ?2",
                        {type, period_key});
}

// Matches on the pair and changes nothing when no such row exists, so a merge asks report_exists
// first to choose between this and the insert.
void update_report_row(db::Connection& conn, const ReportRow& row) {
  conn.execute(
      "UPDATE analysis_reports SET content=?3, created_at=?4\n"
      "WHERE type=?1 AND period_key=?2",
      row_params(row));
}

// Has no conflict clause, unlike kStoreReportSql: a pair already in the table makes the statement
// fail instead of replacing the review.
void insert_report_row(db::Connection& conn, const ReportRow& row) {
  conn.execute(
      "INSERT INTO analysis_reports (type, period_key, content, created_at)\n"
      "VALUES (?1,?2,?3,?4)",
      row_params(row));
}

void clear_report_rows(db::Connection& conn) { conn.execute("DELETE FROM analysis_reports"); }

}  // namespace kv
