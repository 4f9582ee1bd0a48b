#include "src/commands/backup/backup_routes.hpp"

#include "src/commands/backup/clear_all_data.hpp"
#include "src/commands/backup/export_commands.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/commands/backup/import_preview.hpp"
#include "src/router/router.hpp"

namespace kv {
namespace {

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

// Each handler reads its arguments in the order of the command table, so the
// first bad argument is the one reported; the bodies take the lock themselves.
void bind_backup_commands(Router& router) {
  router.bind("export_data", [](CommandArgs& a) {
    AppHandle& app = a.app();
    db::Db& db = a.db();
    return optional_text(export_data(app, db));
  });
  router.bind("pick_backup_file", [](CommandArgs& a) {
    AppHandle& app = a.app();
    return optional_text(pick_backup_file(app));
  });
  router.bind("preview_import", [](CommandArgs& a) {
    db::Db& db = a.db();
    std::string path = a.text("path");
    return to_json(preview_import(db, path));
  });
  router.bind("import_data", [](CommandArgs& a) {
    db::Db& db = a.db();
    std::string path = a.text("path");
    std::string mode = a.text("mode");
    return to_json(import_data(db, path, mode));
  });
  router.bind("clear_all_data", [](CommandArgs& a) {
    db::Db& db = a.db();
    clear_all_data(db);
    return Json(nullptr);
  });
}

}  // namespace kv
