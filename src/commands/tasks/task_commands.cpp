#include "src/commands/tasks/task_commands.hpp"

#include "src/commands/achievements/achievement_notices.hpp"
#include "src/commands/tasks/task_list_json.hpp"
#include "src/commands/tasks/task_store.hpp"
#include "src/core/clock.hpp"
#include "src/core/text.hpp"
#include "src/core/uuid.hpp"
#include "src/db/row_ops.hpp"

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

}  // namespace

Json list_tasks(db::Db& db, const std::optional<std::string>& project_id) {
  auto lock = db.lock();
  return with_task_db_errors([&] {
    static const std::string sql =
        "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
        "                t.created_at, t.updated_at, t.completed_at,\n"
        "                p.name, p.icon\n"
        "         FROM tasks t JOIN projects p ON p.id = t.project_id\n"
        "         WHERE (?1 IS NULL OR t.project_id = ?1)\n"
        "         ORDER BY t.updated_at DESC, t.id ASC";
    db::Statement stmt = lock->prepare(sql);
    stmt.bind({db::opt(project_id)});
    Json list(Json::value_t::array);
    while (stmt.step()) {
      db::Row row = stmt.row();
      Task task = task_from_row(row);
      task.project_name = row.text(10);
      task.project_icon = row.text(11);
      list.get_ref<Json::array_t&>().push_back(moved_task_json(task));
    }
    return list;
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
    std::string now = now_rfc3339();
    conn.execute(
        "INSERT INTO tasks (id, project_id, name, description, value, score, status,\n"
        "                            created_at, updated_at, completed_at)\n"
        "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pending', ?7, ?7, NULL)",
        {id, input.project_id, name, input.description.value_or(""),
         std::string(task_value_text(input.value)), input.score, now});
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

    std::string now = now_rfc3339();
    int changed = conn.execute(
        "UPDATE tasks\n"
        "         SET project_id = ?2, name = ?3, description = ?4, value = ?5, score = ?6, "
        "updated_at = ?7\n"
        "         WHERE id = ?1",
        {id, input.project_id, name, input.description.value_or(""),
         std::string(task_value_text(input.value)), input.score, now});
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
    conn.execute("DELETE FROM tasks WHERE id = ?1", {id});
  });
}

Task toggle_task_done(AppHandle& app, db::Db& db, const std::string& id, bool done) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_task_db_errors([&] {
    Task task = existing_task(conn, id);
    require_changeable(conn, task);
    std::string now = now_rfc3339();
    if (done) {
      conn.execute(
          "UPDATE tasks SET status = 'done', completed_at = ?2, updated_at = ?2 WHERE id = ?1",
          {id, now});
      // The task stays done even when the check fails; the command still
      // reports that failure.
      unlock_and_notify_achievements(app, conn);
    } else {
      conn.execute(
          "UPDATE tasks SET status = 'pending', completed_at = NULL, updated_at = ?2 WHERE id = ?1",
          {id, now});
    }
    return reread(conn, id, "just toggled");
  });
}

}  // namespace kv
