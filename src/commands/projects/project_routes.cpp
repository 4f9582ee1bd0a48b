/*
 * Connects command names to the project functions. Each handler unpacks its arguments, calls one
 * function and turns the result into JSON, with no project rules of its own. Errors are not caught
 * here, so they pass on to whoever runs the handler.
 */
#include "src/commands/projects/project_routes.hpp"

#include "src/commands/projects/project_commands.hpp"
#include "src/commands/projects/project_queries.hpp"
#include "src/router/router.hpp"

namespace kv {

// Each handler reads its arguments in the order of the command table, so the
// first bad argument is the one reported; the body takes the lock itself.
void bind_project_commands(Router& router) {
  router.bind("list_projects", [](CommandArgs& a) {
    db::Db& db = a.db();
    bool include_archived = a.boolean("includeArchived");
    return to_json(list_projects(db, include_archived));
  });
  router.bind("get_project_detail", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    // The detail is a temporary, so its task lists reach the JSON by move and not by copy.
    return to_json(get_project_detail(db, id));
  });
  router.bind("create_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    // read_project_input only turns the JSON into a ProjectInput; the blank name is refused later,
    // in create_project.
    auto input = a.record("input", read_project_input);
    return to_json(create_project(db, input));
  });
  router.bind("update_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    auto input = a.record("input", read_project_input);
    return to_json(update_project(db, id, input));
  });
  router.bind("delete_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    delete_project(db, id);
    // There is no project left to return, so success is a JSON null.
    return Json(nullptr);
  });
  router.bind("move_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    // Taken as free text here; move_project refuses anything but its two words.
    auto direction = a.text("direction");
    move_project(db, id, direction);
    return Json(nullptr);
  });
  router.bind("archive_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    return to_json(archive_project(db, id));
  });
  router.bind("reactivate_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    return to_json(reactivate_project(db, id));
  });
  router.bind("launch_project", [](CommandArgs& a) {
    // The app handle is needed because a launch can unlock achievements.
    AppHandle& app = a.app();
    db::Db& db = a.db();
    auto id = a.text("id");
    // An absent date arrives as an empty optional, which launch_project takes as now.
    auto date = a.optional_text("date");
    return to_json(launch_project(app, db, id, date));
  });
  router.bind("unlaunch_project", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    return to_json(unlaunch_project(db, id));
  });
  router.bind("set_launch_date", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    // Required here, unlike in launch_project, since there is no default day to change to.
    auto date = a.text("date");
    return to_json(set_launch_date(db, id, date));
  });
  router.bind("set_core_project", [](CommandArgs& a) {
    AppHandle& app = a.app();
    db::Db& db = a.db();
    auto id = a.text("id");
    // One command both sets and removes the mark: false removes it.
    bool core = a.boolean("core");
    return to_json(set_core_project(app, db, id, core));
  });
}

}  // namespace kv
