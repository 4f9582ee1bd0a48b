/*
 * Holds the SQL for stored unlocks, with each value bound as a parameter. The unlock pass asks for
 * one id at a time and inserts what is new, while the backup reads, imports and clears whole rows.
 * The two inserts differ in how they meet an id that is already there.
 */
#include "src/commands/achievements/achievement_store.hpp"

#include "src/db/row_ops.hpp"

namespace kv {

std::map<std::string, std::string> unlocked_achievements(db::Connection& conn) {
  std::map<std::string, std::string> unlocked;
  db::Statement stmt = conn.prepare("SELECT id, unlocked_at FROM system_achievements");
  stmt.bind({});
  while (stmt.step()) {
    db::Row row = stmt.row();
    // Should an id come up twice, the later row wins.
    unlocked.insert_or_assign(row.text(0), row.text(1));
  }
  return unlocked;
}

bool achievement_stored(db::Connection& conn, const std::string& id) {
  return db::query_optional<int>(conn, "SELECT 1 FROM system_achievements WHERE id = ?1", {id},
                                 [](const db::Row&) { return 1; })
      .has_value();
}

// A plain INSERT, so a conflict is an error; the unlock pass checks achievement_stored first.
void store_achievement_unlock(db::Connection& conn, const std::string& id,
                              const std::string& unlocked_at) {
  conn.execute("INSERT INTO system_achievements (id, unlocked_at) VALUES (?1, ?2)",
               {id, unlocked_at});
}

std::vector<SystemAchievementRow> read_achievement_rows(db::Connection& conn) {
  return db::collect_rows<SystemAchievementRow>(conn, "SELECT id, unlocked_at FROM system_achievements",
                                                {}, row_from_columns<SystemAchievementRow>);
}

void import_achievement_row(db::Connection& conn, const SystemAchievementRow& row) {
  // row_params has to give the id before the time, to match ?1 and ?2.
  conn.execute("INSERT OR IGNORE INTO system_achievements (id, unlocked_at) VALUES (?1, ?2)",
               row_params(row));
}

void clear_achievement_rows(db::Connection& conn) { conn.execute("DELETE FROM system_achievements"); }

}  // namespace kv
