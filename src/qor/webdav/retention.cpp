/*
 * Picks surplus backups by position alone, so the caller must pass the names already sorted newest
 * first.
 */
#include "src/qor/webdav/retention.hpp"

namespace kv::qor {

std::vector<std::string> backups_to_delete(const std::vector<std::string>& newest_first,
                                           std::string_view uploaded, size_t keep) {
  std::vector<std::string> surplus;
  // Twelve names with `keep` at 10 visit indexes 10 and 11; ten or fewer visit none.
  for (size_t i = keep; i < newest_first.size(); ++i) {
    if (newest_first[i] != uploaded) surplus.push_back(newest_first[i]);
  }
  return surplus;
}

}  // namespace kv::qor
