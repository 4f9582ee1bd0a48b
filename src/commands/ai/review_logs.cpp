/*
 * Serves the review logs of a project: rows come from ai_logs under the Db lock, while a log's
 * text comes from the file its row points to. Reading one goes from row to path check to file to
 * UTF-8 check, and database, path and file failures leave as AiError. write_log_file replaces only
 * the file and leaves the table untouched.
 */
#include "src/commands/ai/review_logs.hpp"

#include "src/ai/ai_error.hpp"
#include "src/commands/ai/ai_db_errors.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/core/files.hpp"
#include "src/core/utf8.hpp"

namespace kv {
namespace {

[[noreturn]] void io_failure(const files::FileError& e) { throw AiError::io(e.what()); }

}  // namespace

Json to_json(const AiLog& log) {
  Json j = Json::object();
  j["projectId"] = log.project_id;
  j["logDate"] = log.log_date;
  j["content"] = log.content;
  j["createdAt"] = log.created_at;
  return j;
}

Json to_json(const AiLogEntry& entry) {
  Json j = Json::object();
  j["logDate"] = entry.log_date;
  j["filePath"] = entry.file_path;
  j["createdAt"] = entry.created_at;
  return j;
}

Json to_json(const std::vector<AiLogEntry>& entries) {
  Json list = Json::array();
  // Keeps the vector's order, so a list read newest first stays that way in the JSON.
  for (const AiLogEntry& e : entries) list.push_back(to_json(e));
  return list;
}

std::filesystem::path review_data_dir() {
  try {
    return db::data_dir();
  } catch (const db::DbError& e) {
    throw AiError::request(e.what());
  }
}

std::vector<AiLogEntry> list_project_logs(db::Db& db, const std::string& project_id) {
  auto lock = db.lock();
  return with_ai_db_errors([&] { return list_log_entries(lock.conn(), project_id); });
}

std::string get_project_log(db::Db& db, const std::string& project_id, const std::string& log_date) {
  // Held until the function returns, so it covers the file read as well as the query.
  auto lock = db.lock();
  std::optional<std::string> stored =
      with_ai_db_errors([&] { return stored_log_path(lock.conn(), project_id, log_date); });
  // A path that could lead out of the logs folder counts as no log at all.
  if (!stored || !safe_log_path(*stored)) throw AiError::log_not_found();
  std::filesystem::path file = resolve_log_path(review_data_dir(), *stored);

  std::string content;
  try {
    content = files::read_file(file);
  } catch (const files::FileError& e) {
    io_failure(e);
  }
  // Bytes that are not UTF-8 are refused whole, not repaired, so a returned text is exactly what
  // the file holds.
  if (!utf8::is_valid(content)) throw AiError::io("stream did not contain valid UTF-8");
  return content;
}

void write_log_file(const std::filesystem::path& file, const std::string& content) {
  std::error_code ec;
  // Comes before the write because the temporary file goes into this same folder. Folders that
  // already exist leave ec clear, so no error is thrown for them.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw AiError::io(ec.message());

  try {
    files::replace_file(file, content);
  } catch (const files::FileError& e) {
    io_failure(e);
  }
}

}  // namespace kv
