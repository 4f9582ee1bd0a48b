/*
 * Builds the whole archive in memory before asking where to save it, so a failed build never opens
 * a dialog and a cancel merely discards the bytes. Saving and picking share one dialog setup
 * limited to zip files, and both hand back the chosen path as text, or nothing after a cancel.
 */
#include "src/commands/backup/export_commands.hpp"

#include <cstdio>

#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_paths.hpp"

namespace kv {
namespace {

FileDialogRequest backup_dialog(std::string default_name) {
  FileDialogRequest request;
  request.filters.push_back(FileFilter{"Kelvarion 备份", {"zip"}});
  request.default_name = std::move(default_name);
  return request;
}

}  // namespace

std::string default_backup_name(TimePoint at) {
  LocalDateTime t = to_local(at);
  char buf[64];
  // Zero padding makes names sort by time. A four-digit year gives 36 characters, well inside the
  // buffer.
  std::snprintf(buf, sizeof buf, "Kelvarion-backup-%04d%02d%02d-%02d%02d%02d.zip", t.year, t.month,
                t.day, t.hour, t.minute, t.second);
  return buf;
}

std::optional<std::string> export_data(AppHandle& app, db::Db& db) {
  // The lock is held only inside the build, so an open dialog never holds up
  // work that needs the database.
  std::string archive = build_backup_zip(db);
  auto chosen = app.save_file(backup_dialog(default_backup_name(clock().now())));
  if (!chosen) return std::nullopt;
  with_backup_file_errors([&] { files::replace_file(*chosen, archive); });
  return path_text(*chosen);
}

std::optional<std::string> pick_backup_file(AppHandle& app) {
  auto chosen = app.pick_file(backup_dialog(""));
  if (!chosen) return std::nullopt;
  return path_text(*chosen);
}

}  // namespace kv
