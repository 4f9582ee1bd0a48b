#include "src/commands/backup/backup_file.hpp"

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/json_cursor.hpp"
#include "src/core/utf8.hpp"

namespace kv {
BackupData read_backup_data(ZipReader& archive) {
  auto entry = archive.find("data.json");
  if (!entry) throw BackupError::invalid_file("缺少 data.json");
  std::string bytes = archive.read(*entry);
  if (!utf8::is_valid(bytes)) throw BackupError::io("stream did not contain valid UTF-8");
  BackupData data;
  try {
    data = parse_backup_json(bytes);
  } catch (const JsonCursorError& e) {
    throw BackupError::invalid_file(e.what());
  }
  if (data.version != 1) throw BackupError::unsupported_version();
  return data;
}

BackupData read_backup_file(const std::string& path) {
  ZipReader archive(path);
  return read_backup_data(archive);
}

}  // namespace kv
