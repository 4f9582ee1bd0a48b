#pragma once
// The only reader and writer of `soul_notes` and `soul_notes_config`, the
// backup's part included. Each runs on the connection its caller has
// locked, keys every row by the account's e-mail and throws
// db::SqliteError, whose text is the database's own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/soul_notes.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// The notes in list order and the rotation; an account without a
// configuration row reads as rotation off, 300 seconds, not seeded.
SoulNotesData list_soul_notes(db::Connection& conn, const std::string& email);

std::int64_t count_soul_notes(db::Connection& conn, const std::string& email);

// Once per account: stores `texts` as new notes in order, then rotation off,
// 300 seconds and seeded. An account already seeded is left alone. All of it
// is one transaction, so a failure half-way stores nothing and the next call
// seeds the whole list, never a second copy of its first notes.
void seed_default_soul_notes(db::Connection& conn, const std::string& email,
                             const std::vector<std::string>& texts);

void upsert_soul_notes_config(db::Connection& conn, const std::string& email, bool enabled,
                              std::int64_t interval_secs, bool seeded);

// Without an id: a new note under a new UUID at the end of the list. With an
// id: that note's text when the account has it (its place stays), else a new
// note with exactly that id at the end.
SoulNoteWrite upsert_soul_note(db::Connection& conn, const std::string& email,
                               const std::optional<std::string>& id, const std::string& text);

// Deleting an id the account does not have is no failure. Returns the count
// left.
std::int64_t delete_soul_note_row(db::Connection& conn, const std::string& email,
                                  const std::string& id);

// The backup's part: every row as stored, one archived row written over the
// stored one, and clearing each table.
std::vector<SoulNoteRow> read_soul_note_rows(db::Connection& conn);
std::vector<SoulNotesConfigRow> read_soul_notes_config_rows(db::Connection& conn);
void import_soul_note_row(db::Connection& conn, const SoulNoteRow& row);
void import_soul_notes_config_row(db::Connection& conn, const SoulNotesConfigRow& row);
void clear_soul_note_rows(db::Connection& conn);
void clear_soul_notes_config_rows(db::Connection& conn);

}  // namespace kv
