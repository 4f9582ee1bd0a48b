#include "src/commands/projects/project_commands.hpp"

#include <algorithm>

#include "src/commands/achievements/achievement_notices.hpp"
#include "src/commands/projects/launch_date.hpp"
#include "src/commands/projects/project_store.hpp"
#include "src/core/clock.hpp"
#include "src/core/text.hpp"
#include "src/core/uuid.hpp"
#include "src/db/row_ops.hpp"

namespace kv {
namespace {

using Kind = ProjectError::Kind;

std::string checked_name(const ProjectInput& input) {
  std::string name = trim_unicode(input.name);
  if (name.empty()) throw ProjectError(Kind::EmptyName);
  return name;
}

std::string checked_launch_date(const std::string& date) {
  std::string trimmed = trim_unicode(date);
  if (!is_calendar_date(trimmed)) throw ProjectError(Kind::InvalidLaunchDate);
  return trimmed;
}

Project existing_project(db::Connection& conn, const std::string& id) {
  std::optional<Project> project = get_project(conn, id);
  if (!project) throw ProjectError(Kind::NotFound);
  return *project;
}

// An archived project is frozen until it is reactivated.
Project changeable_project(db::Connection& conn, const std::string& id) {
  Project project = existing_project(conn, id);
  if (project.status == ProjectStatus::Archived) throw ProjectError(Kind::Archived);
  return project;
}

// The reply: the project as it stands now, with its total score.
Project with_total(db::Connection& conn, Project project) {
  project.total_score = project_total_score(conn, project.id);
  return project;
}

Project reread(db::Connection& conn, const std::string& id, const char* expectation) {
  std::optional<Project> project = get_project(conn, id);
  if (!project) fatal_stop(expectation);
  return with_total(conn, std::move(*project));
}

}  // namespace

Project create_project(db::Db& db, const ProjectInput& input) {
  std::string name = checked_name(input);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    std::string id = new_uuid_v4();
    std::string now = now_rfc3339();
    std::int64_t order =
        db::query_row_no_args(conn, "SELECT COALESCE(MAX(sort_order), 0) + 1 FROM projects");
    conn.execute(
        "INSERT INTO projects\n"
        "           (id, name, icon, description, priority, status, is_default, sort_order,\n"
        "            created_at, updated_at, archived_at, archived_from_status)\n"
        "         VALUES (?1, ?2, ?3, ?4, 50, 'active', 0, ?5, ?6, ?6, NULL, NULL)",
        {id, name, input.icon.value_or("📁"), input.description.value_or(""), order, now});
    // A new project has no tasks, so its total is 0 without asking.
    std::optional<Project> project = get_project(conn, id);
    if (!project) fatal_stop("just inserted");
    return *project;
  });
}

Project update_project(db::Db& db, const std::string& id, const ProjectInput& input) {
  std::string name = checked_name(input);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = changeable_project(conn, id);
    // An absent field keeps the stored text; an empty one clears it.
    conn.execute(
        "UPDATE projects\n"
        "         SET name = ?2, icon = ?3, description = ?4, updated_at = ?5\n"
        "         WHERE id = ?1",
        {id, name, input.icon.value_or(project.icon),
         input.description.value_or(project.description), now_rfc3339()});
    return reread(conn, id, "just updated");
  });
}

void delete_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  with_project_db_errors([&] {
    changeable_project(conn, id);
    if (db::query_row_no_args(conn, "SELECT COUNT(*) FROM projects WHERE status != 'archived'") < 2)
      throw ProjectError(Kind::LastProject);
    if (db::query_row_int_arg(conn, "SELECT COUNT(*) FROM tasks WHERE project_id = ?1", id) > 0)
      throw ProjectError(Kind::HasTasks);
    // Review logs still pointing here make the foreign key refuse this.
    conn.execute("DELETE FROM projects WHERE id = ?1", {id});
  });
}

void move_project(db::Db& db, const std::string& id, const std::string& direction) {
  if (direction != "up" && direction != "down") throw ProjectError(Kind::InvalidDirection);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  with_project_db_errors([&] {
    std::vector<std::string> ids =
        db::collect_text_rows(conn,
                              "SELECT id FROM projects WHERE status != 'archived'\n"
                              "             ORDER BY sort_order ASC, created_at ASC, id ASC");
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end()) throw ProjectError(Kind::NotFound);
    size_t p = static_cast<size_t>(at - ids.begin());
    bool up = direction == "up";
    if ((up && p == 0) || (!up && p + 1 == ids.size())) return;
    std::swap(ids[p], ids[up ? p - 1 : p + 1]);

    // Renumbering every project in use keeps the order dense; all or nothing.
    db::Transaction tx(conn);
    for (size_t k = 0; k < ids.size(); ++k)
      conn.execute("UPDATE projects SET sort_order = ?2 WHERE id = ?1",
                   {ids[k], static_cast<std::int64_t>(k)});
    tx.commit();
  });
}

Project archive_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = existing_project(conn, id);
    if (project.status == ProjectStatus::Archived) return with_total(conn, std::move(project));
    conn.execute(
        "UPDATE projects\n"
        "         SET status = 'archived', archived_at = ?2, archived_from_status = ?3, "
        "updated_at = ?2\n"
        "         WHERE id = ?1",
        {id, now_rfc3339(), std::string(project_status_text(project.status))});
    return reread(conn, id, "just archived");
  });
}

Project reactivate_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = existing_project(conn, id);
    if (project.status != ProjectStatus::Archived) return with_total(conn, std::move(project));
    // launched_at was kept while archived, so a live project returns live
    // with its old launch date.
    std::string status = project.archived_from_status == "live" ? "live" : "active";
    conn.execute(
        "UPDATE projects\n"
        "         SET status = ?2, archived_at = NULL, archived_from_status = NULL, "
        "updated_at = ?3\n"
        "         WHERE id = ?1",
        {id, status, now_rfc3339()});
    return reread(conn, id, "just reactivated");
  });
}

Project launch_project(AppHandle& app, db::Db& db, const std::string& id,
                       const std::optional<std::string>& date) {
  std::string launch_text = date ? checked_launch_date(*date) : now_rfc3339();
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = existing_project(conn, id);
    if (project.status == ProjectStatus::Live) return with_total(conn, std::move(project));
    if (project.status == ProjectStatus::Archived) throw ProjectError(Kind::Archived);
    conn.execute(
        "UPDATE projects\n"
        "             SET status = 'live', launched_at = ?2, updated_at = ?2\n"
        "             WHERE id = ?1",
        {id, launch_text});
    // The launch stays written even when the check fails; the command still
    // reports that failure.
    unlock_and_notify_achievements(app, conn);
    return reread(conn, id, "just launched");
  });
}

Project unlaunch_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = changeable_project(conn, id);
    if (project.status == ProjectStatus::Active) return with_total(conn, std::move(project));
    conn.execute(
        "UPDATE projects\n"
        "             SET status = 'active', launched_at = NULL, updated_at = ?2\n"
        "             WHERE id = ?1",
        {id, now_rfc3339()});
    return reread(conn, id, "just unlaunched");
  });
}

Project set_launch_date(db::Db& db, const std::string& id, const std::string& date) {
  std::string launch_date = checked_launch_date(date);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = changeable_project(conn, id);
    if (project.status != ProjectStatus::Live) throw ProjectError(Kind::NotLive);
    conn.execute("UPDATE projects SET launched_at = ?2, updated_at = ?3 WHERE id = ?1",
                 {id, launch_date, now_rfc3339()});
    return reread(conn, id, "just updated");
  });
}

Project set_core_project(AppHandle& app, db::Db& db, const std::string& id, bool core) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    changeable_project(conn, id);
    std::string now = now_rfc3339();
    if (!core) {
      conn.execute("UPDATE projects SET is_core = 0, updated_at = ?2 WHERE id = ?1", {id, now});
      return reread(conn, id, "just updated");
    }
    try {
      std::string holder = db::query_row_str_arg(
          conn, "SELECT name FROM projects WHERE is_core = 1 AND id != ?1", id);
      throw ProjectError::core_exists(holder);
    } catch (const db::NoRowsError&) {
      // No other project holds the mark.
    }
    conn.execute("UPDATE projects SET is_core = 1, updated_at = ?2 WHERE id = ?1", {id, now});
    unlock_and_notify_achievements(app, conn);
    return reread(conn, id, "just updated");
  });
}

}  // namespace kv
