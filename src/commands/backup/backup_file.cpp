/*
 * Turns a backup archive into BackupData in stages: open, find data.json, unpack, check the
 * encoding, parse, check the version. Each stage reports its own failure as a BackupError, and a
 * document is returned only after the last check.
 */
#include "src/commands/backup/backup_file.hpp"

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/formats/json_cursor.hpp"
#include "src/core/utf8.hpp"

namespace kv {
BackupData read_backup_data(ZipReader& archive) {
  auto entry = archive.find("data.json");
  if (!entry) throw BackupError::invalid_file("缺少 data.json");
  std::string bytes = with_backup_zip_errors([&] { return archive.read(*entry); });
  if (!utf8::is_valid(bytes)) throw BackupError::io("stream did not contain valid UTF-8");
  BackupData data;
  try {
    data = parse_backup_json(bytes);
  } catch (const JsonCursorError& e) {
    throw BackupError::invalid_file(e.what());
  }
  // The version is known only after the whole document has parsed, so another version with a
  // different shape is reported as an invalid file.
  if (data.version != 1) throw BackupError::unsupported_version();
  return data;
}

std::unique_ptr<ZipReader> open_backup_archive(const std::string& path) {
  return with_backup_zip_errors([&] { return std::make_unique<ZipReader>(path); });
}

BackupData read_backup_file(const std::string& path) {
  std::unique_ptr<ZipReader> archive = open_backup_archive(path);
  return read_backup_data(*archive);
}

}  // namespace kv
