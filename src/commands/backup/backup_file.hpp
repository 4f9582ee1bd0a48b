#pragma once
// Reading the "data.json" of a backup archive into a validated BackupData.
#include <memory>
#include <string>

#include "src/commands/backup/backup_data.hpp"
#include "src/formats/zip_reader.hpp"

namespace kv {

// The document of an open archive. Throws BackupError: InvalidFile ("缺少
// data.json", or the reader's message), Io or Zip while unpacking,
// UnsupportedVersion when the version is not 1.
BackupData read_backup_data(ZipReader& archive);

// Opens the archive at `path`. Throws BackupError: Io when the file cannot be
// read, Zip when it is no archive.
std::unique_ptr<ZipReader> open_backup_archive(const std::string& path);

// Opens the archive at `path` and reads its document.
BackupData read_backup_file(const std::string& path);

}  // namespace kv
