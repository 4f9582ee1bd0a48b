#include "src/commands/tasks/task_routes.hpp"

#include "src/commands/tasks/task_commands.hpp"
#include "src/router/router.hpp"

namespace kv {
// Each handler reads its arguments in the order of the command table, so the
// first bad argument is the one reported; the body takes the lock itself.
void bind_task_commands(Router& router) {
  router.bind_text("list_tasks", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto project_id = a.optional_text("projectId");
    return list_tasks(db, project_id, a.list_sink());
  });
  router.bind("create_task", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto input = a.record("input", read_create_task_input);
    return to_json(create_task(db, input));
  });
  router.bind("update_task", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    auto input = a.record("input", read_update_task_input);
    return to_json(update_task(db, id, input));
  });
  router.bind("delete_task", [](CommandArgs& a) {
    db::Db& db = a.db();
    auto id = a.text("id");
    delete_task(db, id);
    return Json(nullptr);
  });
  router.bind("toggle_task_done", [](CommandArgs& a) {
    AppHandle& app = a.app();
    db::Db& db = a.db();
    auto id = a.text("id");
    bool done = a.boolean("done");
    return to_json(toggle_task_done(app, db, id, done));
  });
}

}  // namespace kv
