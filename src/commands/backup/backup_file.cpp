#include "src/commands/backup/backup_file.hpp"

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/json_cursor.hpp"

namespace kv {
namespace {

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    std::uint32_t cp;
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

BackupData read_backup_data(ZipReader& archive) {
  auto entry = archive.find("data.json");
  if (!entry) throw BackupError::invalid_file("缺少 data.json");
  std::string bytes = archive.read(*entry);
  if (!valid_utf8(bytes)) throw BackupError::io("stream did not contain valid UTF-8");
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
