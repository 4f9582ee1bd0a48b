#include "src/commands/backup/import_data.hpp"

#include <optional>

#include "src/commands/achievements/achievement_store.hpp"
#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_file.hpp"
#include "src/commands/backup/import_preview.hpp"
#include "src/commands/backup/leftover_files.hpp"
#include "src/commands/backup/log_staging.hpp"
#include "src/commands/personalization/personalization_store.hpp"
#include "src/commands/profile/profile_store.hpp"
#include "src/commands/soul_notes/soul_notes_store.hpp"
#include "src/commands/webdav/webdav_config_store.hpp"
#include "src/commands/work_schedule/work_schedule_store.hpp"
#include "src/db/migrations.hpp"

namespace kv {
namespace {

// Deleted in this order, children before the projects their rows refer to.
constexpr const char* kUserTables[] = {
    "tasks",           "ai_logs",          "analysis_reports",    "projects",
    "profile",         "soul_notes",       "soul_notes_config",   "system_achievements",
    "ai_personalization", "webdav_config", "work_schedule"};

// The task table's own non-unique indexes, dropped for a replace and built
// again once its rows are in: building an index once costs a fraction of
// keeping it up to date while a hundred thousand rows are deleted and
// inserted one by one. Both steps belong to the import's transaction, so a
// failure or a crash rolls them back with everything else. Unique indexes
// stay, so a duplicate fails at its own row with its usual message.
std::vector<std::string> drop_task_indexes(db::Connection& conn) {
  std::vector<std::pair<std::string, std::string>> indexes;
  db::Statement stmt = conn.prepare(
      "SELECT il.name, m.sql FROM pragma_index_list('tasks') AS il\n"
      "JOIN sqlite_master AS m ON m.name = il.name\n"
      "WHERE il.\"unique\" = 0 AND il.origin = 'c' AND m.sql IS NOT NULL");
  while (stmt.step()) indexes.emplace_back(stmt.row().text(0), stmt.row().text(1));
  std::vector<std::string> rebuild;
  for (const auto& [name, sql] : indexes) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    conn.execute("DROP INDEX " + quoted + "\"");
    rebuild.push_back(sql);
  }
  return rebuild;
}

class Importer {
 public:
  Importer(db::Connection& conn, bool replace) : conn_(conn), replace_(replace) {}

  ImportStats run(const BackupData& data) {
    if (replace_) {
      // Read before the rows go, so a replace does not blank the passwords.
      logins_before_ = all_webdav_logins(conn_);
      task_indexes_ = drop_task_indexes(conn_);
      for (const char* table : kUserTables) conn_.execute(std::string("DELETE FROM ") + table);
    }
    for (const ProfileRow& row : data.profile) import_profile_row(conn_, row);
    for (const SoulNoteRow& row : data.soul_notes) import_soul_note_row(conn_, row);
    for (const SoulNotesConfigRow& row : data.soul_notes_config)
      import_soul_notes_config_row(conn_, row);
    for (const SystemAchievementRow& row : data.system_achievements)
      import_achievement_row(conn_, row);
    for (const AiPersonalizationRow& row : data.ai_personalization)
      import_ai_personalization_row(conn_, row);
    for (const WebdavConfigRow& row : data.webdav_config)
      import_webdav_config_row(conn_, row, replace_ ? &logins_before_ : nullptr);
    for (const WorkScheduleRow& row : data.work_schedule) import_work_schedule_row(conn_, row);
    for (const ProjectRow& row : data.projects) import_project(row);
    for (const TaskRow& row : data.tasks) import_task(row);
    for (const std::string& sql : task_indexes_) conn_.execute(sql);
    for (const ReportRow& row : data.analysis_reports) import_report(row);
    for (const LogRow& row : data.ai_logs) import_log(row);
    return stats_;
  }

 private:
  // Runs the update when the key is already there (merge only), else the
  // insert, and counts which one it was.
  void update_or_insert(bool exists, const std::string& update_sql, const std::string& insert_sql,
                        const db::Params& params, std::uint64_t& updated, std::uint64_t& created) {
    if (!replace_ && exists) {
      conn_.execute(update_sql, params);
      ++updated;
    } else {
      conn_.execute(insert_sql, params);
      ++created;
    }
  }

  void import_project(const ProjectRow& row) {
    db::Params params = row_params(row);
    // The earlier status "completed" is gone from the schema.
    if (row.status == "completed") params[5] = std::string("active");
    if (!row.archived_from_status || *row.archived_from_status == "completed")
      params[13] = nullptr;
    update_or_insert(!replace_ && project_exists(conn_, row.id),
                     "UPDATE projects SET name=?2, icon=?3, description=?4, priority=?5, status=?6,\n"
                     "is_default=?7, sort_order=?8, is_core=?9, created_at=?10, updated_at=?11,\n"
                     "launched_at=?12, archived_at=?13, archived_from_status=?14\n"
                     "WHERE id=?1",
                     "INSERT INTO projects\n"
                     "(id, name, icon, description, priority, status, is_default, sort_order, is_core,\n"
                     "created_at, updated_at, launched_at, archived_at, archived_from_status)\n"
                     "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
                     params, stats_.projects_updated, stats_.projects_created);
  }

  // Absent when the task is not stored; else whether it is stored exactly as
  // the row has it.
  std::optional<bool> stored_task_matches(const db::Params& params) {
    db::Statement stmt = conn_.prepare(
        "SELECT project_id IS ?2 AND name IS ?3 AND description IS ?4 AND value IS ?5\n"
        "AND score IS ?6 AND status IS ?7 AND created_at IS ?8 AND updated_at IS ?9\n"
        "AND completed_at IS ?10 FROM tasks WHERE id = ?1");
    stmt.bind(params);
    if (!stmt.step()) return std::nullopt;
    return stmt.row().integer(0) != 0;
  }

  void import_task(const TaskRow& row) {
    db::Params params = row_params(row);
    if (!replace_) {
      // A task stored just as the archive has it needs no write, so
      // restoring a backup over a store that barely changed costs reads.
      if (std::optional<bool> same = stored_task_matches(params)) {
        if (!*same)
          conn_.execute(
              "UPDATE tasks SET project_id=?2, name=?3, description=?4, value=?5, score=?6,\n"
              "status=?7, created_at=?8, updated_at=?9, completed_at=?10\n"
              "WHERE id=?1",
              params);
        ++stats_.tasks_updated;
        return;
      }
    }
    conn_.execute(
        "INSERT INTO tasks\n"
        "(id, project_id, name, description, value, score, status, created_at,\n"
        "updated_at, completed_at)\n"
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
        params);
    ++stats_.tasks_created;
  }

  void import_report(const ReportRow& row) {
    update_or_insert(!replace_ && report_exists(conn_, row.type, row.period_key),
                     "UPDATE analysis_reports SET content=?3, created_at=?4\n"
                     "WHERE type=?1 AND period_key=?2",
                     "INSERT INTO analysis_reports (type, period_key, content, created_at)\n"
                     "VALUES (?1,?2,?3,?4)",
                     row_params(row), stats_.reports_updated, stats_.reports_created);
  }

  void import_log(const LogRow& row) {
    // The path is rebuilt from the key; the archive's own path is not used.
    db::Params params = row_params(row);
    params[2] = rebuilt_log_path(row);
    update_or_insert(!replace_ && log_row_exists(conn_, row.project_id, row.log_date),
                     "UPDATE ai_logs SET file_path=?3, created_at=?4\n"
                     "WHERE project_id=?1 AND log_date=?2",
                     "INSERT INTO ai_logs (project_id, log_date, file_path, created_at)\n"
                     "VALUES (?1,?2,?3,?4)",
                     params, stats_.logs_updated, stats_.logs_created);
  }

  db::Connection& conn_;
  bool replace_;
  WebdavLogins logins_before_;
  std::vector<std::string> task_indexes_;
  ImportStats stats_;
};

}  // namespace

Json to_json(const ImportStats& s) {
  Json j = Json::object();
  j["projectsCreated"] = s.projects_created;
  j["projectsUpdated"] = s.projects_updated;
  j["tasksCreated"] = s.tasks_created;
  j["tasksUpdated"] = s.tasks_updated;
  j["reportsCreated"] = s.reports_created;
  j["reportsUpdated"] = s.reports_updated;
  j["logsCreated"] = s.logs_created;
  j["logsUpdated"] = s.logs_updated;
  return j;
}

ImportStats import_data(db::Db& db, const std::string& path, const std::string& mode) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  std::unique_ptr<ZipReader> archive = open_backup_archive(path);
  BackupData data = read_backup_data(*archive);
  std::filesystem::path dir = backup_data_dir();
  if (mode != "merge" && mode != "replace") throw BackupError::invalid_mode();

  // A staging folder an earlier import left is finished first: its files
  // may be the only copy of logs whose rows are already committed.
  LeftoverReport leftovers;
  finish_interrupted_imports(conn, dir, leftovers);

  // Every log file is unpacked before the database is touched: a bad entry
  // fails the import while nothing has changed.
  StagedLogs staged(*archive, log_targets(data.ai_logs, dir), dir);

  ImportStats stats = with_backup_db_errors([&] {
    db::Transaction tx(conn);
    ImportStats s = Importer(conn, mode == "replace").run(data);
    tx.commit();
    return s;
  });

  // The rows are committed. A log file that cannot be put in place fails the
  // import here, before the seeding and the achievement pass: the caller is
  // told the import did not finish, and the next start or the next unlocking
  // action brings the achievements in line with the committed rows.
  staged.install();
  try {
    db::seed_default_project(conn);
  } catch (const db::SqliteError& e) {
    throw BackupError::db(db::DbError::sqlite(e.what()));
  }
  try {
    unlock_system_achievements(conn);
  } catch (const std::exception&) {
    // The achievement pass runs again at the next start and the next action.
  }
  return stats;
}

}  // namespace kv
