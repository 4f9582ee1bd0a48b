/*
 * Carries out the project commands: each checks its plain arguments, takes the Db lock, tests the
 * project's state, writes through the store and, where it replies with a project, returns what the
 * table now holds. The lock is held from the state test to the reply, so another command using the
 * same lock cannot change the project in between. Database failures inside the body come out as
 * ProjectError. Commands that would change nothing, such as archiving an archived project, return
 * early without writing.
 */
#include "src/commands/projects/project_commands.hpp"

#include <algorithm>

#include "src/commands/achievements/achievement_notices.hpp"
#include "src/commands/projects/launch_date.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/core/clock.hpp"
#include "src/core/text.hpp"
#include "src/core/uuid.hpp"

namespace kv {
namespace {

using Kind = ProjectError::Kind;

// Returns the trimmed name, which is the form that gets stored; a name of blanks alone is refused
// as EmptyName.
std::string checked_name(const ProjectInput& input) {
  std::string name = trim_unicode(input.name);
  if (name.empty()) throw ProjectError(Kind::EmptyName);
  return name;
}

// Trims first because is_calendar_date wants exactly ten characters: " 2025-03-01 " is accepted
// and stored without its spaces.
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

// The caller has just written this row under the lock it still holds, so a missing row means a
// broken assumption and not a user error. The next line relies on fatal_stop not returning.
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
    // value_or fills in only absent fields, so an icon sent as empty text is stored empty and does
    // not become the folder.
    insert_project(conn, id, name, input.icon.value_or("📁"), input.description.value_or(""),
                   now_rfc3339());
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
    // Read before the write because its icon and description stand in for the fields the input
    // leaves out.
    Project project = changeable_project(conn, id);
    // An absent field keeps the stored text; an empty one clears it.
    update_project_fields(conn, id, name, input.icon.value_or(project.icon),
                          input.description.value_or(project.description), now_rfc3339());
    return reread(conn, id, "just updated");
  });
}

void delete_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  with_project_db_errors([&] {
    changeable_project(conn, id);
    // The project is known not to be archived, so it is part of this count: 1 means it is the last
    // one in use and is refused, 2 leaves one behind.
    if (count_projects_in_use(conn) < 2) throw ProjectError(Kind::LastProject);
    if (count_project_tasks(conn, id) > 0) throw ProjectError(Kind::HasTasks);
    // Review logs still pointing here make the foreign key refuse this.
    delete_project_row(conn, id);
  });
}

void move_project(db::Db& db, const std::string& id, const std::string& direction) {
  if (direction != "up" && direction != "down") throw ProjectError(Kind::InvalidDirection);
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  with_project_db_errors([&] {
    // Archived projects are not in this list, so moving one ends in NotFound and not in Archived.
    std::vector<std::string> ids = project_ids_in_order(conn);
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end()) throw ProjectError(Kind::NotFound);
    size_t p = static_cast<size_t>(at - ids.begin());
    bool up = direction == "up";
    // The first project cannot go up nor the last down; that counts as success and writes nothing.
    // It also keeps the swap below inside the list.
    if ((up && p == 0) || (!up && p + 1 == ids.size())) return;
    // With ids a, b, c and "up" for c, p is 2, so places 2 and 1 are swapped and the order becomes
    // a, c, b.
    std::swap(ids[p], ids[up ? p - 1 : p + 1]);

    // Renumbering every project in use keeps the order dense.
    renumber_projects(conn, ids);
  });
}

Project archive_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = existing_project(conn, id);
    if (project.status == ProjectStatus::Archived) return with_total(conn, std::move(project));
    // project still holds the status from before the write, which is saved so that
    // reactivate_project can bring it back.
    archive_project_row(conn, id, now_rfc3339(), project_status_text(project.status));
    return reread(conn, id, "just archived");
  });
}

// A project archived while live returns to live; whatever else archived_from_status holds, or
// nothing at all, gives active.
Project reactivate_project(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = existing_project(conn, id);
    if (project.status != ProjectStatus::Archived) return with_total(conn, std::move(project));
    // launched_at was kept while archived, so a live project returns live
    // with its old launch date.
    std::string status = project.archived_from_status == "live" ? "live" : "active";
    reactivate_project_row(conn, id, status, now_rfc3339());
    return reread(conn, id, "just reactivated");
  });
}

Project launch_project(AppHandle& app, db::Db& db, const std::string& id,
                       const std::optional<std::string>& date) {
  // Without a date the launch time is the current timestamp, so launched_at can hold either a bare
  // date or a full time. A bad date throws here, before the lock is taken.
  std::string launch_text = date ? checked_launch_date(*date) : now_rfc3339();
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    Project project = existing_project(conn, id);
    // Launching a live project again keeps its first launch date and skips the achievement check.
    if (project.status == ProjectStatus::Live) return with_total(conn, std::move(project));
    if (project.status == ProjectStatus::Archived) throw ProjectError(Kind::Archived);
    launch_project_row(conn, id, launch_text);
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
    // Archived projects were refused above, so only a live one goes on to lose its launch date.
    if (project.status == ProjectStatus::Active) return with_total(conn, std::move(project));
    unlaunch_project_row(conn, id, now_rfc3339());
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
    set_launch_date_row(conn, id, launch_date, now_rfc3339());
    return reread(conn, id, "just updated");
  });
}

Project set_core_project(AppHandle& app, db::Db& db, const std::string& id, bool core) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    changeable_project(conn, id);
    std::string now = now_rfc3339();
    // Taking the mark away needs no look at other projects and runs no achievement check; it
    // succeeds even when the project had no mark.
    if (!core) {
      set_core_mark(conn, id, false, now);
      return reread(conn, id, "just updated");
    }
    // Keeps the mark on one project at most. The query leaves out this project, so marking the
    // present holder again passes, while an archived holder still blocks. The check and the write
    // must stay under the same lock, or two commands could both find the mark free.
    if (auto holder = core_holder_name(conn, id)) throw ProjectError::core_exists(*holder);
    set_core_mark(conn, id, true, now);
    // Comes after the write, so the mark is already in the table when achievements are checked.
    unlock_and_notify_achievements(app, conn);
    return reread(conn, id, "just updated");
  });
}

}  // namespace kv
