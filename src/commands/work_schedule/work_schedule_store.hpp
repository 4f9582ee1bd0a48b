#pragma once
// The only reader and writer of the `work_schedule` table, the backup's
// part included. Each runs on the connection its caller has locked and
// keys the row by the account's e-mail. Database failures throw
// db::SqliteError (its text is the database's own); a refused schedule
// throws WorkScheduleError.
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/work_schedule.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// Absent when the account has none. Any stored text reads: the days always
// come back as seven flags and the times exactly as stored, since an import
// writes rows without the checks.
std::optional<WorkScheduleData> get_work_schedule(db::Connection& conn, const std::string& email);

// The schedule as it would be stored (times trimmed), or the first failing
// check in this order: seven flags, one working day, two valid times, end
// after start.
WorkScheduleData check_work_schedule(const WorkScheduleData& data);

// Checks, then inserts or replaces the account's row.
void upsert_work_schedule(db::Connection& conn, const std::string& email,
                          const WorkScheduleData& data);

// The backup's part: every row as stored, one archived row written over the
// account's row without the checks, and clearing the table.
std::vector<WorkScheduleRow> read_work_schedule_rows(db::Connection& conn);
void import_work_schedule_row(db::Connection& conn, const WorkScheduleRow& row);
void clear_work_schedule_rows(db::Connection& conn);

}  // namespace kv
