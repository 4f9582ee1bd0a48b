#pragma once
// Every statement on the `tasks` table, the backup's part included. Each
// runs on the locked connection and throws db::SqliteError, which callers put
// into their own words. A list that can hold the whole store is handed over
// one task at a time as its rows are read, so no caller keeps it twice.
//
// This store is a module of its own, below every command area: the task and
// project areas read each other's tables, and the achievement check that
// both run reads them too.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/achievements/stats.hpp"
#include "src/db/connection.hpp"
#include "src/period/period.hpp"
#include "src/records/task.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

using TaskVisitor = std::function<void(Task&)>;

// What a task's form sets; the id, the status and the times are the store's.
struct TaskFields {
  std::string project_id;
  std::string name;
  std::string description;
  TaskValue value = TaskValue::Normal;
  std::int64_t score = 0;
};

// The task without its project's name and icon; absent when no row has the id.
std::optional<Task> get_task(db::Connection& conn, const std::string& id);

// Every task (of one project when `project_id` is given) with its project's
// name and icon, most recently changed first.
void each_listed_task(db::Connection& conn, const std::optional<std::string>& project_id,
                      const TaskVisitor& visit);

// The listed tasks (of one project when `project_id` is given) from rowid
// `from_rowid` on, at most `limit`, in rowid order. Returns the rowid the
// next slice starts from; absent when this slice was the last.
std::optional<std::int64_t> listed_task_slice(db::Connection& conn,
                                              const std::optional<std::string>& project_id,
                                              std::int64_t from_rowid, int limit,
                                              const TaskVisitor& visit);

// A project's tasks, newest first by completion (or creation while pending).
void each_project_task(db::Connection& conn, const std::string& project_id,
                       const TaskVisitor& visit);

// A new pending task, created and changed at `now`.
void insert_task(db::Connection& conn, const std::string& id, const TaskFields& fields,
                 const std::string& now);
// The number of rows changed: 0 when no task has the id.
int update_task_fields(db::Connection& conn, const std::string& id, const TaskFields& fields,
                       const std::string& now);
void delete_task_row(db::Connection& conn, const std::string& id);
void mark_task_done(db::Connection& conn, const std::string& id, const std::string& now);
void mark_task_pending(db::Connection& conn, const std::string& id, const std::string& now);

std::int64_t count_project_tasks(db::Connection& conn, const std::string& project_id);

// Weighted minutes of the done tasks by project id, in one pass over the
// table; a project without done tasks has no entry. A value text outside the
// three adds nothing.
std::unordered_map<std::string, double> done_totals_by_project(db::Connection& conn);

// Weighted minutes of one project's done tasks; 0 without any (or without
// the project). A value text outside the three adds nothing.
double project_total_score(db::Connection& conn, const std::string& project_id);

// The done tasks whose completion date falls in the period, latest completion
// first (ties by id), each with its project's name and icon.
std::vector<Task> query_period_tasks(db::Connection& conn, AnalysisPeriod period);

// One line of a project review: a done task's name, value text and score.
struct DoneTaskLine {
  std::string name;
  std::string value;  // as stored, which may be none of the three
  std::int64_t score = 0;
};
// A project's 20 latest done tasks that have a completion time, newest first.
std::vector<DoneTaskLine> latest_done_tasks(db::Connection& conn, const std::string& project_id);

// The achievement statistics' counts of done tasks: all, critical, and
// important or critical, in that order (`counts`' other fields are left).
void count_done_tasks(db::Connection& conn, AchievementCounts& counts);

// Hands every done task that has a completion time to the statistics, in
// whatever order the store reads them.
void tally_done_days(db::Connection& conn, AchievementTally& tally);

// One task's part in the two above, read with their statements' own
// comparisons, so that it adds exactly what a pass over the store adds.
struct DoneTaskShare {
  bool done = false;
  bool critical = false;
  bool important_or_critical = false;
  bool has_day = false;  // done with a completion time: in the day tally with:
  std::string value;
  std::int64_t score = 0;
  std::string day;
};
// The share of the task `id`; nothing for a task that is not there.
DoneTaskShare read_done_task_share(db::Connection& conn, const std::string& id);

// The backup's part: every row as stored, the existence checks of a merge
// and its preview, the update or the insert of one archived row, the task
// table's own indexes set aside while a replace rewrites it, and clearing
// the table.
void each_task_row(db::Connection& conn, const RowVisitor<TaskRow>& visit);
bool task_exists(db::Connection& conn, const std::string& id);
// Absent when the task is not stored; else whether it is stored exactly as
// the row has it.
std::optional<bool> stored_task_matches(db::Connection& conn, const TaskRow& row);
void update_task_row(db::Connection& conn, const TaskRow& row);
void insert_task_row(db::Connection& conn, const TaskRow& row);
// Drops the table's own non-unique indexes and returns the statements that
// build them again, for rebuild_task_indexes once the rows are in.
std::vector<std::string> drop_task_indexes(db::Connection& conn);
void rebuild_task_indexes(db::Connection& conn, const std::vector<std::string>& statements);
void clear_task_rows(db::Connection& conn);

}  // namespace kv
