#include "src/achievements/stats.hpp"

#include <algorithm>
#include <cmath>

#include "src/achievements/definitions.hpp"
#include "src/db/row_ops.hpp"
#include "src/period/calendar.hpp"
#include "src/records/task.hpp"

namespace kv {
namespace {

// Every done task in one pass, read straight through the table: nearly every
// task is done, so the status index would only add a look-up per row. The
// value's rank (2 critical, 1 important, else 0) is decided in SQL, so it
// matches exactly the rows `value = 'critical'` and `value IN ('important',
// 'critical')` match.
constexpr const char* kDoneRowsSql =
    "SELECT value, score, substr(completed_at, 1, 10),\n"
    "                CASE value WHEN 'critical' THEN 2 WHEN 'important' THEN 1 ELSE 0 END\n"
    "         FROM tasks NOT INDEXED WHERE status = 'done'";

}  // namespace

AchievementStats compute_achievement_stats(db::Connection& conn) {
  AchievementStats s;
  s.live_projects = db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects WHERE status = 'live'");
  s.core_projects = db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects WHERE is_core = 1");
  s.reports = db::query_row_no_args(conn, "SELECT COUNT(*) FROM analysis_reports");

  std::unordered_map<std::string, double> day_minutes;
  db::Statement stmt = conn.prepare(kDoneRowsSql);
  stmt.bind({});
  while (stmt.step()) {
    db::Row row = stmt.row();
    ++s.done;
    std::int64_t rank = row.integer(3);
    if (rank == 2) ++s.critical;
    if (rank >= 1) ++s.important_or_critical;
    // A done task without a completion time counts, but on no day.
    if (row.is_null(2)) continue;
    std::string value = row.text(0);
    std::int64_t score = row.integer(1);
    std::string day = row.text(2);
    // A value text outside the three weighs like a normal task.
    TaskValue weight_of = parse_task_value(value).value_or(TaskValue::Normal);
    double weighted = static_cast<double>(score) * task_value_weight(weight_of);
    day_minutes[std::move(day)] += weighted;
    s.total_minutes += weighted;
  }
  std::unordered_set<std::string> done_days;
  for (const auto& [day, minutes] : day_minutes) done_days.insert(day);
  s.best_day = best_day_minutes(day_minutes);
  s.streak = current_streak_days(done_days);
  return s;
}

std::int64_t current_streak_days(const std::unordered_set<std::string>& done_days) {
  if (done_days.empty()) return 0;
  Date day = local_today();
  if (!done_days.contains(format_day(day))) day = add_days(day, -1);
  std::int64_t count = 0;
  while (done_days.contains(format_day(day))) {
    ++count;
    day = add_days(day, -1);
  }
  return count;
}

double best_day_minutes(const std::unordered_map<std::string, double>& day_minutes) {
  double best = 0.0;
  for (const auto& [day, minutes] : day_minutes)
    if (!std::isnan(minutes)) best = std::max(best, minutes);
  return best;
}

}  // namespace kv
