#pragma once
// Reading the "data.json" of a backup archive into a validated BackupData.
#include <string>

#include "src/commands/backup/backup_data.hpp"
#include "src/commands/backup/zip_reader.hpp"

namespace kv {

// The document of an open archive. Throws BackupError: InvalidFile ("缺少
// data.json", or the reader's message), Io or Zip while unpacking,
// UnsupportedVersion when the version is not 1.
BackupData read_backup_data(ZipReader& archive);

// Opens the archive at `path` and reads its document.
BackupData read_backup_file(const std::string& path);

}  // namespace kv
