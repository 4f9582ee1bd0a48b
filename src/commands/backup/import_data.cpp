#include "src/commands/backup/import_data.hpp"

#include <optional>

#include "src/commands/achievements/achievement_store.hpp"
#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_file.hpp"
#include "src/commands/backup/leftover_files.hpp"
#include "src/commands/backup/log_staging.hpp"
#include "src/commands/backup/user_tables.hpp"
#include "src/commands/personalization/personalization_store.hpp"
#include "src/commands/profile/profile_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/soul_notes/soul_notes_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/commands/webdav/webdav_config_store.hpp"
#include "src/commands/work_schedule/work_schedule_store.hpp"
#include "src/db/migrations.hpp"

namespace kv {
namespace {

class Importer {
 public:
  Importer(db::Connection& conn, bool replace) : conn_(conn), replace_(replace) {}

  ImportStats run(const BackupData& data) {
    if (replace_) {
      // Read before the rows go, so a replace does not blank the passwords.
      logins_before_ = all_webdav_logins(conn_);
      // Dropped for the replace and built again once the task rows are in.
      task_indexes_ = drop_task_indexes(conn_);
      clear_user_tables(conn_);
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
    rebuild_task_indexes(conn_, task_indexes_);
    for (const ReportRow& row : data.analysis_reports) import_report(row);
    for (const LogRow& row : data.ai_logs) import_log(row);
    return stats_;
  }

 private:
  // Updates the row when its key is already there (merge only), else
  // inserts it, and counts which one it was.
  template <typename Row>
  void update_or_insert(bool exists, void (*update)(db::Connection&, const Row&),
                        void (*insert)(db::Connection&, const Row&), const Row& row,
                        std::uint64_t& updated, std::uint64_t& created) {
    if (!replace_ && exists) {
      update(conn_, row);
      ++updated;
    } else {
      insert(conn_, row);
      ++created;
    }
  }

  void import_project(const ProjectRow& archived) {
    // The earlier status "completed" is gone from the schema.
    ProjectRow row = archived;
    if (row.status == "completed") row.status = "active";
    if (row.archived_from_status == "completed") row.archived_from_status.reset();
    update_or_insert(!replace_ && project_exists(conn_, row.id), update_project_row,
                     insert_project_row, row, stats_.projects_updated, stats_.projects_created);
  }

  void import_task(const TaskRow& row) {
    if (!replace_) {
      // A task stored just as the archive has it needs no write, so
      // restoring a backup over a store that barely changed costs reads.
      if (std::optional<bool> same = stored_task_matches(conn_, row)) {
        if (!*same) update_task_row(conn_, row);
        ++stats_.tasks_updated;
        return;
      }
    }
    insert_task_row(conn_, row);
    ++stats_.tasks_created;
  }

  void import_report(const ReportRow& row) {
    update_or_insert(!replace_ && report_exists(conn_, row.type, row.period_key),
                     update_report_row, insert_report_row, row, stats_.reports_updated,
                     stats_.reports_created);
  }

  void import_log(const LogRow& archived) {
    // The path is rebuilt from the key; the archive's own path is not used.
    LogRow row = archived;
    row.file_path = rebuilt_log_path(archived);
    update_or_insert(!replace_ && log_row_exists(conn_, row.project_id, row.log_date),
                     update_log_row, insert_log_row, row, stats_.logs_updated,
                     stats_.logs_created);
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
