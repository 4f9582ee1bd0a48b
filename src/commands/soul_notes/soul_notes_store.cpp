/*
 * Stores each account's notes and rotation settings in two tables tied together by e-mail.
 * Ordinary edits go through the upserts, which stamp the current time and place new notes at the
 * end, while backup rows are written with their archived values. Seeding reuses those upserts
 * inside one transaction, and the seeded flag makes it happen once.
 */
#include "src/commands/soul_notes/soul_notes_store.hpp"

#include "src/core/clock.hpp"
#include "src/core/uuid.hpp"
#include "src/db/row_ops.hpp"

namespace kv {

SoulNotesData list_soul_notes(db::Connection& conn, const std::string& email) {
  SoulNotesData data;
  db::Statement config =
      conn.prepare("SELECT enabled, interval_secs, seeded FROM soul_notes_config WHERE email = ?1");
  config.bind({email});
  // Without a configuration row the fields keep the defaults of SoulNotesData, and the notes are
  // still read.
  if (config.step()) {
    db::Row r = config.row();
    data.enabled = r.integer(0) != 0;
    data.interval_secs = r.integer(1);
    data.seeded = r.integer(2) != 0;
  }
  // created_at settles the order of notes that share a sort_order.
  data.notes = db::collect_rows<SoulNote>(
      conn,
      "SELECT id, text FROM soul_notes WHERE email = ?1\n"
      "         ORDER BY sort_order ASC, created_at ASC",
      {email}, [](const db::Row& r) { return SoulNote{r.text(0), r.text(1)}; });
  return data;
}

std::int64_t count_soul_notes(db::Connection& conn, const std::string& email) {
  return db::query_one<std::int64_t>(conn, "SELECT COUNT(*) FROM soul_notes WHERE email = ?1",
                                     {email}, [](const db::Row& r) { return r.integer(0); });
}

// The caller must not already have a transaction open on this connection, since SQLite refuses a
// nested BEGIN.
void seed_default_soul_notes(db::Connection& conn, const std::string& email,
                             const std::vector<std::string>& texts) {
  // IMMEDIATE: the seeded test and the writes belong together, so the write
  // lock is taken before the test rather than on the first insert.
  db::Transaction tx(conn, "BEGIN IMMEDIATE");
  std::optional<std::int64_t> seeded = db::query_optional<std::int64_t>(
      conn, "SELECT seeded FROM soul_notes_config WHERE email = ?1", {email},
      [](const db::Row& r) { return r.integer(0); });
  // A missing row and a stored 0 both lead to seeding. Returning here skips the commit, and
  // nothing has been written by then.
  if (seeded && *seeded != 0) return;
  // With no id passed, each text gets its own UUID and the next sort_order, so the notes keep the
  // order of `texts`.
  for (const std::string& text : texts) upsert_soul_note(conn, email, std::nullopt, text);
  // Marks the account in the same transaction as the notes. From then on the flag decides, not the
  // number of notes, so an account that deletes all its notes is not given them again.
  upsert_soul_notes_config(conn, email, false, 300, true);
  tx.commit();
}

// Replaces the whole configuration: a caller changing one field must pass the current values of
// the others, and passing seeded as false would open the account to seeding again.
void upsert_soul_notes_config(db::Connection& conn, const std::string& email, bool enabled,
                              std::int64_t interval_secs, bool seeded) {
  conn.execute(
      "INSERT INTO soul_notes_config (email, enabled, interval_secs, seeded, updated_at)\n"
      "         VALUES (?1, ?2, ?3, ?4, ?5)\n"
      "         ON CONFLICT(email) DO UPDATE SET\n"
      "         enabled = excluded.enabled,\n"
      "         interval_secs = excluded.interval_secs,\n"
      "         seeded = excluded.seeded,\n"
      "         updated_at = excluded.updated_at",
      {email, std::int64_t{enabled}, interval_secs, std::int64_t{seeded}, now_rfc3339()});
}

SoulNoteWrite upsert_soul_note(db::Connection& conn, const std::string& email,
                               const std::optional<std::string>& id, const std::string& text) {
  std::string note_id = id ? *id : new_uuid_v4();
  // A new note's place is the account's highest sort_order plus one: 1 for an empty list, 5 after
  // orders 1, 2 and 4. Gaps left by deletions are not closed. When the id exists, only text and
  // updated_at change, so the note keeps its place and created_at.
  conn.execute(
      "INSERT INTO soul_notes (email, id, text, sort_order, created_at, updated_at)\n"
      "         VALUES (?1, ?2, ?3,\n"
      "         (SELECT COALESCE(MAX(sort_order), 0) + 1 FROM soul_notes WHERE email = ?1),\n"
      "         ?4, ?4)\n"
      "         ON CONFLICT(email, id) DO UPDATE SET\n"
      "         text = excluded.text,\n"
      "         updated_at = excluded.updated_at",
      {email, note_id, text, now_rfc3339()});
  // Counted after the write, so a new note is included and an edited one leaves the count
  // unchanged.
  return {note_id, count_soul_notes(conn, email)};
}

std::int64_t delete_soul_note_row(db::Connection& conn, const std::string& email,
                                  const std::string& id) {
  conn.execute("DELETE FROM soul_notes WHERE email = ?1 AND id = ?2", {email, id});
  return count_soul_notes(conn, email);
}

std::vector<SoulNoteRow> read_soul_note_rows(db::Connection& conn) {
  return db::collect_rows<SoulNoteRow>(
      conn, "SELECT email, id, text, sort_order, created_at, updated_at FROM soul_notes", {},
      row_from_columns<SoulNoteRow>);
}

std::vector<SoulNotesConfigRow> read_soul_notes_config_rows(db::Connection& conn) {
  return db::collect_rows<SoulNotesConfigRow>(
      conn, "SELECT email, enabled, interval_secs, seeded, updated_at FROM soul_notes_config", {},
      row_from_columns<SoulNotesConfigRow>);
}

// Unlike upsert_soul_note, this also overwrites sort_order and both timestamps, so a restored note
// takes its archived place and age. Notes absent from the archive stay unless the table was
// cleared first.
void import_soul_note_row(db::Connection& conn, const SoulNoteRow& row) {
  conn.execute(
      "INSERT INTO soul_notes (email, id, text, sort_order, created_at, updated_at)\n"
      "VALUES (?1,?2,?3,?4,?5,?6)\n"
      "ON CONFLICT(email, id) DO UPDATE SET\n"
      "text = excluded.text,\n"
      "sort_order = excluded.sort_order,\n"
      "created_at = excluded.created_at,\n"
      "updated_at = excluded.updated_at",
      row_params(row));
}

// Carries the seeded flag over as archived, so an account restored with it set is not given the
// starter notes afterwards.
void import_soul_notes_config_row(db::Connection& conn, const SoulNotesConfigRow& row) {
  conn.execute(
      "INSERT INTO soul_notes_config (email, enabled, interval_secs, seeded, updated_at)\n"
      "VALUES (?1,?2,?3,?4,?5)\n"
      "ON CONFLICT(email) DO UPDATE SET\n"
      "enabled = excluded.enabled,\n"
      "interval_secs = excluded.interval_secs,\n"
      "seeded = excluded.seeded,\n"
      "updated_at = excluded.updated_at",
      row_params(row));
}

void clear_soul_note_rows(db::Connection& conn) { conn.execute("DELETE FROM soul_notes"); }

void clear_soul_notes_config_rows(db::Connection& conn) {
  conn.execute("DELETE FROM soul_notes_config");
}

}  // namespace kv
