/*
 * Keeps one personalization row per e-mail in SQLite and moves it between the table and the
 * records. A save passes through the normalizing rules and gets a fresh timestamp, while an import
 * writes the archived values together with their old timestamp; both overwrite the row already
 * held for that e-mail. Reads change nothing, so an untidy imported row stays untidy until the
 * next save.
 */
#include "src/commands/personalization/personalization_store.hpp"

#include "src/commands/personalization/personalization_rules.hpp"
#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"

namespace kv {

std::optional<AiPersonalizationData> get_ai_personalization(db::Connection& conn,
                                                            const std::string& email) {
  return db::query_optional<AiPersonalizationData>(
      conn,
      "SELECT enabled, role, goals, tone, focus, temperature\n"
      "         FROM ai_personalization WHERE email = ?1",
      {email}, [](const db::Row& r) {
        // Columns are read by position, so this order must follow the SELECT; any nonzero enabled
        // reads as true.
        return AiPersonalizationData{r.integer(0) != 0, r.text(1), r.text(2),
                                     r.text(3),         r.text(4), r.real(5)};
      });
}

void upsert_ai_personalization(db::Connection& conn, const std::string& email,
                               const AiPersonalizationData& data) {
  // Runs before the SQL, so a refused record throws here and leaves the stored row as it was.
  AiPersonalizationData n = normalize_ai_personalization(data);
  conn.execute(
      "INSERT INTO ai_personalization\n"
      "         (email, enabled, role, goals, tone, focus, temperature, updated_at)\n"
      "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)\n"
      "         ON CONFLICT(email) DO UPDATE SET\n"
      "         enabled = excluded.enabled,\n"
      "         role = excluded.role,\n"
      "         goals = excluded.goals,\n"
      "         tone = excluded.tone,\n"
      "         focus = excluded.focus,\n"
      "         temperature = excluded.temperature,\n"
      "         updated_at = excluded.updated_at",
      {email, std::int64_t{n.enabled}, n.role, n.goals, n.tone, n.focus, n.temperature,
       now_rfc3339()});
}

std::vector<AiPersonalizationRow> read_ai_personalization_rows(db::Connection& conn) {
  // Selects the same eight columns in the same order as the import's INSERT. A column added to one
  // but not the other would be lost between backup and restore.
  return db::collect_rows<AiPersonalizationRow>(
      conn,
      "SELECT email, enabled, role, goals, tone, focus, temperature, updated_at\n"
      "         FROM ai_personalization",
      {}, row_from_columns<AiPersonalizationRow>);
}

void import_ai_personalization_row(db::Connection& conn, const AiPersonalizationRow& row) {
  // Binds the row's own updated_at, not the current time, so a restored row keeps its age.
  conn.execute(
      "INSERT INTO ai_personalization\n"
      "(email, enabled, role, goals, tone, focus, temperature, updated_at)\n"
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)\n"
      "ON CONFLICT(email) DO UPDATE SET\n"
      "enabled = excluded.enabled,\n"
      "role = excluded.role,\n"
      "goals = excluded.goals,\n"
      "tone = excluded.tone,\n"
      "focus = excluded.focus,\n"
      "temperature = excluded.temperature,\n"
      "updated_at = excluded.updated_at",
      row_params(row));
}

void clear_ai_personalization_rows(db::Connection& conn) {
  conn.execute("DELETE FROM ai_personalization");
}

}  // namespace kv
