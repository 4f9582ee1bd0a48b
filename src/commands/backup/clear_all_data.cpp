#include "src/commands/backup/clear_all_data.hpp"

#include <unistd.h>

#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/commands/backup/user_tables.hpp"
#include "src/db/migrations.hpp"

namespace kv {

void clear_all_data(db::Db& db) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  std::filesystem::path dir = backup_data_dir();
  with_backup_db_errors([&] {
    std::vector<std::string> paths = stored_log_paths(conn);
    {
      db::Transaction tx(conn);
      clear_user_tables(conn);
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
