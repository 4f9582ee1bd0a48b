/*
 * Builds backup names from a time point converted to local time, and recognises them by their two
 * fixed ends.
 */
#include "src/qor/backup_cipher/backup_file_name.hpp"

#include <cstdio>

namespace kv::qor {

std::string backup_file_name() { return backup_file_name_at(clock().now()); }

std::string backup_file_name_at(TimePoint at) {
  const LocalDateTime t = to_local(at);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return std::string(kBackupNamePrefix) + stamp + std::string(kBackupNameSuffix);
}

bool is_backup_file_name(std::string_view name) {
  // A name with nothing between the two ends still passes: the length only has to reach 25 bytes.
  return name.size() >= kBackupNamePrefix.size() + kBackupNameSuffix.size() &&
         name.starts_with(kBackupNamePrefix) && name.ends_with(kBackupNameSuffix);
}

}  // namespace kv::qor
