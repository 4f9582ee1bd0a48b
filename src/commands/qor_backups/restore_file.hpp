#pragma once
// The files of a restore. The download and the archive opened from it hold
// the user's whole store, the archive in clear, so each lives in a
// files::PrivateFile in the data folder: a file without a name where the
// file system has them, else one this user alone can read, removed on every
// way out of the restore and, after a kill, at the next start.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/files.hpp"

namespace kv::qor {

// A new private file in `data_dir`, named where it must be
// "qor-restore-{local time as %Y%m%d%H%M%S}-{8 hex digits}{extension}".
// Throws files::FileError.
files::PrivateFile new_restore_file(const std::filesystem::path& data_dir, std::string_view extension);

// Whether `name` is one a restore gives its files: "qor-restore-", then
// anything, then ".zip" or ".zip.enc".
bool is_restore_file_name(std::string_view name);

// Removes the restore files directly in `data_dir` that no running restore
// holds: what a killed one left. Returns one line for each that stayed
// against the program's will. Never throws.
std::vector<std::string> remove_stale_restore_files(const std::filesystem::path& data_dir);

}  // namespace kv::qor
