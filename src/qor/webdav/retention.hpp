#pragma once
// Which backups a WebDAV run deletes after its upload.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::qor {

inline constexpr size_t kWebdavBackupsKept = 10;

// From a listing, newest first: the names past the first `keep`, in list
// order, less every copy of `uploaded`. The file a run has just put up is
// never its own victim, even when a clock set back makes its name sort below
// ten older ones.
std::vector<std::string> backups_to_delete(const std::vector<std::string>& newest_first,
                                           std::string_view uploaded,
                                           size_t keep = kWebdavBackupsKept);

}  // namespace kv::qor
