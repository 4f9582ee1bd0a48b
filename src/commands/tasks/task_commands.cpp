#include "src/commands/tasks/task_commands.hpp"

#include <limits>

#include "src/commands/achievements/achievement_notices.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/listed_rows.hpp"
#include "src/commands/tasks/store/done_task_figures.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/commands/tasks/task_list_text.hpp"
#include "src/core/clock.hpp"
#include "src/core/text.hpp"
#include "src/core/uuid.hpp"

namespace kv {
namespace {

using Kind = TaskError::Kind;

bool open_for_new_tasks(const std::string& status) {
  return status == "active" || status == "live";
}

// The checks that need no store come first, so they win over every other
// failure. Returns the trimmed name.
std::string checked_name(const CreateTaskInput& input) {
  std::string name = trim_unicode(input.name);
  if (name.empty()) throw TaskError(Kind::EmptyName);
  if (input.score < 1) throw TaskError(Kind::ScoreNotPositive);
  return name;
}

Task existing_task(db::Connection& conn, const std::string& id) {
  std::optional<Task> task = get_task(conn, id);
  if (!task) throw TaskError(Kind::TaskMissing);
  return *task;
}

// Tasks of an archived project are frozen until the project is reactivated.
void require_changeable(db::Connection& conn, const Task& task) {
  std::optional<std::string> status = get_project_status(conn, task.project_id);
  if (!status) throw TaskError(Kind::ProjectMissing);
  if (*status == "archived") throw TaskError(Kind::ProjectArchived);
}

Task reread(db::Connection& conn, const std::string& id, const char* expectation) {
  std::optional<Task> task = get_task(conn, id);
  if (!task) fatal_stop(expectation);
  return *task;
}

TaskFields fields_of(const CreateTaskInput& input, std::string name) {
  return {input.project_id, std::move(name), input.description.value_or(""), input.value,
          input.score};
}

}  // namespace

// A whole-store list takes a good part of a second; a tick must not wait
// behind it. So the rows come in slices, each under the lock for a few
// milliseconds only, and are put in the list's order outside it. A task
// changed meanwhile shows as it was when its slice was read, and the reload
// that follows every write shows the rest.
namespace {

constexpr int kListSliceRows = 2000;

// False when a row cannot be read. `changed_meanwhile` tells whether the
// store was written between two slices.
bool read_listed_rows(db::Db& db, const std::optional<std::string>& project_id, ListedRows& rows,
                      bool& changed_meanwhile) {
  std::optional<std::int64_t> from = std::numeric_limits<std::int64_t>::min();
  std::optional<db::DataStamp> first_stamp;
  changed_meanwhile = false;
  while (from) {
    auto lock = db.lock();
    db::DataStamp stamp = lock.conn().data_stamp();
    if (!first_stamp) first_stamp = stamp;
    changed_meanwhile = changed_meanwhile || stamp != *first_stamp;
    try {
      from = listed_task_slice(lock.conn(), project_id, *from, kListSliceRows,
                               [&](Task& task) { rows.add(task); });
    } catch (const db::SqliteError&) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string list_tasks(db::Db& db, const std::optional<std::string>& project_id, ListSink* parts) {
  return with_task_db_errors([&] {
    TaskListText list(parts);
    ListedRows rows;
    bool changed_meanwhile = false;
    if (!read_listed_rows(db, project_id, rows, changed_meanwhile)) {
      // The one ordered statement, under one lock, fails the list exactly
      // where the unreadable row falls, after the tasks before it.
      auto lock = db.lock();
      each_listed_task(lock.conn(), project_id, [&](Task& task) { list.add(task); });
      return std::move(list).finish();
    }
    rows.write_in_order(list, changed_meanwhile);
    return std::move(list).finish();
  });
}

Task create_task(db::Db& db, const CreateTaskInput& input) {
  std::string name = checked_name(input);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_task_db_errors([&] {
    std::optional<std::string> status = get_project_status(conn, input.project_id);
    if (!status) throw TaskError(Kind::ProjectMissing);
    if (!open_for_new_tasks(*status)) throw TaskError(Kind::ProjectNotOpen);

    std::string id = new_uuid_v4();
    insert_task(conn, id, fields_of(input, name), now_rfc3339());
    return reread(conn, id, "just inserted");
  });
}

Task update_task(db::Db& db, const std::string& id, const UpdateTaskInput& input) {
  std::string name = checked_name(input);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_task_db_errors([&] {
    Task task = existing_task(conn, id);
    std::optional<std::string> status = get_project_status(conn, input.project_id);
    if (!status) throw TaskError(Kind::ProjectMissing);
    if (*status == "archived") throw TaskError(Kind::ProjectArchived);
    // Only a move has to land in a project that takes new tasks.
    if (input.project_id != task.project_id && !open_for_new_tasks(*status))
      throw TaskError(Kind::ProjectNotOpen);

    int changed = update_task_fields(conn, id, fields_of(input, name), now_rfc3339());
    if (changed == 0) throw TaskError(Kind::TaskMissing);
    return reread(conn, id, "just updated");
  });
}

void delete_task(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  with_task_db_errors([&] {
    Task task = existing_task(conn, id);
    require_changeable(conn, task);
    delete_task_row(conn, id);
  });
}

Task toggle_task_done(AppHandle& app, db::Db& db, const std::string& id, bool done) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_task_db_errors([&] {
    Task task = existing_task(conn, id);
    require_changeable(conn, task);
    std::string now = now_rfc3339();
    // Through the kept figures, so the achievement check below need not
    // read every done task again.
    if (done) {
      change_task_keeping_figures(conn, id, [&] { mark_task_done(conn, id, now); });
      // The task stays done even when the check fails; the command still
      // reports that failure.
      unlock_and_notify_achievements(app, conn);
    } else {
      change_task_keeping_figures(conn, id, [&] { mark_task_pending(conn, id, now); });
    }
    return reread(conn, id, "just toggled");
  });
}

}  // namespace kv
