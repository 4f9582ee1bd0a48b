#include "src/commands/backup/backup_archive.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "src/commands/achievements/achievement_store.hpp"
#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/backup_paths.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/commands/personalization/personalization_store.hpp"
#include "src/commands/profile/profile_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/commands/soul_notes/soul_notes_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/commands/webdav/webdav_config_store.hpp"
#include "src/commands/work_schedule/work_schedule_store.hpp"
#include "src/formats/zip_writer.hpp"
#include "src/core/clock.hpp"
#include "src/core/files.hpp"
#include "src/db/row_ops.hpp"

namespace kv {
namespace {

// The whole content of a regular file; absent when it cannot be read.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  try {
    return files::read_file(path);
  } catch (const files::FileError&) {
    return std::nullopt;
  }
}

template <typename Row>
void stream_rows(db::Connection& conn, void (*each)(db::Connection&, const RowVisitor<Row>&),
                 std::string_view key, BackupJsonWriter& w) {
  w.open_list(key);
  each(conn, [&w](const Row& row) { w.row(row); });
  w.close_list();
}

// The twelve reads in order, written as "data.json"; returns the log rows,
// whose files the archive carries next.
std::vector<LogRow> write_document(db::Connection& conn, const std::string& exported_at,
                                   std::string& json) {
  // The document runs to about one and a half times the size of the
  // database; room reserved and never written costs nothing.
  std::int64_t db_bytes = db::query_row_no_args(conn, "PRAGMA page_count") *
                          db::query_row_no_args(conn, "PRAGMA page_size");
  json.reserve(static_cast<size_t>(std::clamp<std::int64_t>(db_bytes * 2, 0, 1ll << 30)) + 4096);
  BackupJsonWriter w(json);
  w.begin(1, exported_at);
  // The big tables go out row by row as they are read, so they never sit
  // in memory as records.
  stream_rows<ProjectRow>(conn, each_project_row, "projects", w);
  stream_rows<TaskRow>(conn, each_task_row, "tasks", w);
  stream_rows<SettingRow>(conn, each_exported_setting_row, "settings", w);
  stream_rows<ReportRow>(conn, each_report_row, "analysisReports", w);
  std::vector<LogRow> logs = read_log_rows(conn);
  w.list("aiLogs", logs);
  w.list("profile", read_profile_rows(conn));
  w.list("soulNotes", read_soul_note_rows(conn));
  w.list("soulNotesConfig", read_soul_notes_config_rows(conn));
  w.list("systemAchievements", read_achievement_rows(conn));
  w.list("aiPersonalization", read_ai_personalization_rows(conn));
  w.list("webdavConfig", read_webdav_config_rows(conn));
  w.list("workSchedule", read_work_schedule_rows(conn));
  w.finish();
  return logs;
}

}  // namespace

std::string build_backup_zip(db::Db& db) {
  auto lock = db.lock();
  std::string exported_at = now_rfc3339();
  std::string json;
  std::vector<LogRow> logs =
      with_backup_db_errors([&] { return write_document(lock.conn(), exported_at, json); });

  std::filesystem::path dir = backup_data_dir();
  return with_backup_zip_errors([&] {
    ZipWriter zip(dos_time_utc(clock().now()));
    zip.add("data.json", json);
    json = std::string();  // only the compressed copy is kept from here
    // A name is taken before its file is read, so a later row with the same
    // name is skipped even when this row's file cannot be read.
    std::unordered_set<std::string> names;
    for (const LogRow& log : logs) {
      auto name = safe_log_path(log.file_path);
      if (!name || !names.insert(*name).second) continue;
      auto bytes = read_regular_file(resolve_log_path(dir, *name));
      if (!bytes) continue;
      zip.add(*name, *bytes);
    }
    return zip.finish();
  });
}

}  // namespace kv
