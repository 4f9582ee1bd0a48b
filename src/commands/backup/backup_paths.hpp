#pragma once
// Path texts of the backup commands.
#include <filesystem>
#include <string>
#include <string_view>

namespace kv {

// The path as UTF-8; bytes that are no UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The path's text with every backslash turned into a slash.
std::string to_slash_path(const std::filesystem::path& path);

// Replaces `target` with `bytes` so that a failure at any point leaves the
// old file as it was: the bytes go to a new file in the same folder, reach
// the disk and are then renamed over the target. The new file is named
// ".{target's name}.{8 hex digits}.tmp" and locked (flock) while it is
// written. Throws BackupError Io.
void write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// Whether `name` is one write_file_replacing gives its new file.
bool is_replacing_temp_name(std::string_view name);

// A read-only descriptor of `path` when it names a regular file (a link to
// one counts); else -1, with `error` set to the text an Io error carries.
// A named pipe or a device is never waited on: the open does not block and
// the file's kind is taken from the open descriptor, so it cannot change
// between the check and the read.
int open_regular_file(const std::filesystem::path& path, std::string& error);

}  // namespace kv
