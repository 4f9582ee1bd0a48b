#include "src/commands/backup/clear_all_data.hpp"

#include <unistd.h>

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/db/migrations.hpp"
#include "src/db/row_ops.hpp"

namespace kv {

void clear_all_data(db::Db& db) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  std::filesystem::path dir = backup_data_dir();
  with_backup_db_errors([&] {
    std::vector<std::string> paths = db::collect_text_rows(conn, "SELECT file_path FROM ai_logs");
    {
      db::Transaction tx(conn);
      for (const char* sql : {"DELETE FROM tasks", "DELETE FROM ai_logs", "DELETE FROM analysis_reports",
                              "DELETE FROM projects", "DELETE FROM profile", "DELETE FROM soul_notes",
                              "DELETE FROM soul_notes_config", "DELETE FROM system_achievements",
                              "DELETE FROM ai_personalization", "DELETE FROM webdav_config",
                              "DELETE FROM work_schedule"})
        conn.execute(sql);
      tx.commit();
    }
    // The files go only once the rows that name them are gone for good, so
    // a failed transaction leaves every review where it was.
    for (const std::string& stored : paths) {
      if (auto safe = safe_log_path(stored)) (void)::unlink(resolve_log_path(dir, *safe).c_str());
    }
  });
  try {
    db::seed_default_project(conn);
  } catch (const db::SqliteError& e) {
    throw BackupError::db(db::DbError::sqlite(e.what()));
  }
}

}  // namespace kv
