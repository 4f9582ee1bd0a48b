/*
 * Keeps one work schedule per e-mail, its days held as comma-separated flags. A schedule from the
 * page goes through upsert_work_schedule, which checks it and stamps the current time. The
 * backup's functions copy rows without those checks, so get_work_schedule has to parse days that
 * were never validated.
 */
#include "src/commands/work_schedule/work_schedule_store.hpp"

#include "src/commands/work_schedule/work_schedule_error.hpp"
#include "src/core/clock.hpp"
#include "src/core/text.hpp"
#include "src/db/row_ops.hpp"

namespace kv {

std::optional<WorkScheduleData> get_work_schedule(db::Connection& conn, const std::string& email) {
  return db::query_optional<WorkScheduleData>(
      conn, "SELECT workdays, start, end FROM work_schedule WHERE email = ?1", {email},
      [](const db::Row& r) { return WorkScheduleData{parse_workdays(r.text(0)), r.text(1), r.text(2)}; });
}

WorkScheduleData check_work_schedule(const WorkScheduleData& data) {
  // Trimming comes first so that the checks see the very texts that will be stored.
  WorkScheduleData checked{data.workdays, trim_unicode(data.start), trim_unicode(data.end)};
  if (std::optional<WorkScheduleFault> fault = work_schedule_fault(checked)) {
    // A new WorkScheduleFault needs its own case here; without one, control leaves the switch and
    // the schedule is returned as accepted.
    switch (*fault) {
      case WorkScheduleFault::DayCount: throw WorkScheduleError::invalid_days();
      case WorkScheduleFault::NoWorkday: throw WorkScheduleError::no_workdays();
      case WorkScheduleFault::Time: throw WorkScheduleError::invalid_time();
      case WorkScheduleFault::EndNotAfterStart: throw WorkScheduleError::end_not_after_start();
    }
  }
  return checked;
}

void upsert_work_schedule(db::Connection& conn, const std::string& email,
                          const WorkScheduleData& data) {
  WorkScheduleData checked = check_work_schedule(data);
  std::string days;
  // Only the first flag goes in without a comma: five set flags followed by two clear ones give
  // "1,1,1,1,1,0,0".
  for (bool d : checked.workdays) days += days.empty() ? (d ? "1" : "0") : (d ? ",1" : ",0");
  conn.execute(
      "INSERT INTO work_schedule (email, workdays, start, end, updated_at)\n"
      "         VALUES (?1, ?2, ?3, ?4, ?5)\n"
      "         ON CONFLICT(email) DO UPDATE SET\n"
      "         workdays = excluded.workdays,\n"
      "         start = excluded.start,\n"
      "         end = excluded.end,\n"
      "         updated_at = excluded.updated_at",
      {email, days, checked.start, checked.end, now_rfc3339()});
}

std::vector<WorkScheduleRow> read_work_schedule_rows(db::Connection& conn) {
  return db::collect_rows<WorkScheduleRow>(
      conn, "SELECT email, workdays, start, end, updated_at FROM work_schedule", {},
      row_from_columns<WorkScheduleRow>);
}

void import_work_schedule_row(db::Connection& conn, const WorkScheduleRow& row) {
  // The placeholders are numbered, so row_params must yield its values in the order of this column
  // list; updated_at comes from the row, not from the clock.
  conn.execute(
      "INSERT INTO work_schedule (email, workdays, start, end, updated_at)\n"
      "VALUES (?1,?2,?3,?4,?5)\n"
      "ON CONFLICT(email) DO UPDATE SET\n"
      "workdays = excluded.workdays,\n"
      "start = excluded.start,\n"
      "end = excluded.end,\n"
      "updated_at = excluded.updated_at",
      row_params(row));
}

// There is no WHERE clause: the schedules of all accounts go, not just one.
void clear_work_schedule_rows(db::Connection& conn) { conn.execute("DELETE FROM work_schedule"); }

}  // namespace kv
