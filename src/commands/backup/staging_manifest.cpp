/*
 * Writes and reads the JSON list that ties each staged file to its log row, and recognises staging
 * folders by name. Parsing is all or nothing: one malformed entry rejects the whole list.
 */
#include "src/commands/backup/staging_manifest.hpp"

#include <algorithm>

#include "src/core/json.hpp"

namespace kv {
namespace {

// Empty text fails, so the bare prefix is no staging folder name.
bool all_of_chars(std::string_view s, bool (*allowed)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), allowed);
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_staging_folder_name(std::string_view name) {
  return name.substr(0, kStagingPrefix.size()) == kStagingPrefix &&
         all_of_chars(name.substr(kStagingPrefix.size()), is_lower_hex);
}

std::string manifest_text(const std::vector<StagedLog>& logs) {
  Json list = Json::array();
  // Entries are positional: parse_manifest reads the four fields back in this same order.
  for (const StagedLog& log : logs)
    list.push_back(Json::array({log.file, log.project_id, log.log_date, log.created_at}));
  return list.dump();
}

std::optional<std::vector<StagedLog>> parse_manifest(std::string_view text) {
  try {
    Json list = parse_json(text);
    if (!list.is_array()) return std::nullopt;
    std::vector<StagedLog> logs;
    for (const Json& item : list) {
      if (!item.is_array() || item.size() != 4) return std::nullopt;
      StagedLog log{read_text(item[0]), read_text(item[1]), read_text(item[2]),
                    read_text(item[3])};
      // The leftover pass joins this name to the folder path, so digits alone keep it inside: "0"
      // passes, "../x" does not.
      if (!all_of_chars(log.file, is_digit)) return std::nullopt;
      logs.push_back(std::move(log));
    }
    return logs;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace kv
