#pragma once
// The one producer of backup archives: "data.json" with every user table,
// then the review log files the log rows name. The export command saves the
// bytes; the paid edition's cloud and WebDAV backups upload them.
#include <string>

#include "src/db/db.hpp"

namespace kv {

// Takes the Db lock itself for its whole run; the caller must not hold it.
// Throws BackupError.
std::string build_backup_zip(db::Db& db);

}  // namespace kv
