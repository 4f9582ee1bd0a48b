#pragma once
// The only reader and writer of the `profile` table, the backup's part
// included. Each runs on the connection its caller has locked, keys the row
// by the account's e-mail and throws db::SqliteError, whose text is the
// database's own. The nickname and avatar rules belong to the command that
// saves them; the store keeps what it is given.
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/profile.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// Absent when the account has no row.
std::optional<ProfileData> get_profile(db::Connection& conn, const std::string& email);

// Replaces both fields; an unset one is stored as NULL.
void upsert_profile(db::Connection& conn, const std::string& email,
                    const std::optional<std::string>& nickname,
                    const std::optional<std::string>& avatar);

// The backup's part: every row as stored, one archived row written over the
// account's row, and clearing the table.
std::vector<ProfileRow> read_profile_rows(db::Connection& conn);
void import_profile_row(db::Connection& conn, const ProfileRow& row);
void clear_profile_rows(db::Connection& conn);

}  // namespace kv
