#pragma once
// The names and the record of an import's staging folder. The record is
// written once every log file is staged and before the database commits, so
// the start-up pass can tell, after a kill, which staged file belongs to
// which review log row.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr std::string_view kStagingPrefix = ".import-staging-";
inline constexpr std::string_view kManifestName = "manifest.json";

// The prefix followed by lower-case hex digits, as the import names its
// folders; nothing else in the data folder is taken for one.
bool is_staging_folder_name(std::string_view name);

struct StagedLog {
  std::string file;  // the staged file's name in the folder: decimal digits
  // The key and time of the row the import commits for this file.
  std::string project_id, log_date, created_at;
  bool operator==(const StagedLog&) const = default;
};

std::string manifest_text(const std::vector<StagedLog>& logs);

// Absent when `text` is not a manifest as manifest_text writes it, or names
// a staged file other than by decimal digits.
std::optional<std::vector<StagedLog>> parse_manifest(std::string_view text);

}  // namespace kv
