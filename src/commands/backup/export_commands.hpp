#pragma once
// The two commands that move archives between the app and the user's files
// through native dialogs.
#include <optional>
#include <string>

#include "src/core/clock.hpp"
#include "src/db/db.hpp"
#include "src/router/app_handle.hpp"

namespace kv {

// "Kelvarion-backup-YYYYMMDD-HHMMSS.zip" in local time.
std::string default_backup_name(TimePoint at);

// Builds the archive under the Db lock, releases it, asks where to save and
// writes the file there. The saved path, or none when the user cancels.
// Throws BackupError.
std::optional<std::string> export_data(AppHandle& app, db::Db& db);

// The archive the user picks to import, or none. Takes no lock, opens nothing.
std::optional<std::string> pick_backup_file(AppHandle& app);

}  // namespace kv
