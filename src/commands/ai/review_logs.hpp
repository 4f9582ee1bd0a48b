#pragma once
// Review logs: one Markdown file per project and day under
// "logs/{project id}/{date}.md" in the data folder, with a row in ai_logs
// pointing to it.
#include <filesystem>
#include <string>
#include <vector>

#include "src/commands/ai/store/review_log_store.hpp"
#include "src/core/json.hpp"
#include "src/db/db.hpp"

namespace kv {

struct AiLog {
  std::string project_id;
  std::string log_date;
  std::string content;
  std::string created_at;
};

Json to_json(const AiLog& log);
Json to_json(const AiLogEntry& entry);
Json to_json(const std::vector<AiLogEntry>& entries);

// Newest log date first; an unknown project gives an empty list. Throws AiError.
std::vector<AiLogEntry> list_project_logs(db::Db& db, const std::string& project_id);

// The stored text of one log, byte for byte. Throws AiError.
std::string get_project_log(db::Db& db, const std::string& project_id, const std::string& log_date);

// The data folder; its lookup failure as AiError (Request with the DbError's
// text).
std::filesystem::path review_data_dir();

// Replaces `file` with `content` so that it is never seen half-written:
// a temporary file in the same folder, flushed to disk, then renamed over it.
// Creates the missing folders. Throws AiError (Io).
void write_log_file(const std::filesystem::path& file, const std::string& content);

}  // namespace kv
