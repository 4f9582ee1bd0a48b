#pragma once
// Every backup file, encrypted or not, cloud or WebDAV, is named
// "Kelvarion-backup-%Y%m%d-%H%M%S.zip.enc" in local time. Each field has a
// fixed width, so names written in one time zone sort by time as plain text,
// which is how a folder listing finds the newest.
#include <string>
#include <string_view>

#include "src/core/clock.hpp"

namespace kv::qor {

inline constexpr std::string_view kBackupNamePrefix = "Kelvarion-backup-";
inline constexpr std::string_view kBackupNameSuffix = ".zip.enc";

// The name for the present moment of the program's clock.
std::string backup_file_name();
std::string backup_file_name_at(TimePoint at);

// Whether `name` has the backup form: the prefix and the suffix, compared
// byte for byte. Nothing in between is judged, so a name another computer
// wrote in its own zone, or a hand-made one, still counts.
bool is_backup_file_name(std::string_view name);

}  // namespace kv::qor
