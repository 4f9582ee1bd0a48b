#pragma once
// The only reader and writer of the `profile` table outside the backup's
// bulk copy. Each runs on the connection its caller has locked, keys the row
// by the account's e-mail and throws db::SqliteError, whose text is the
// database's own. The nickname and avatar rules belong to the command that
// saves them; the store keeps what it is given.
#include <optional>
#include <string>

#include "src/db/connection.hpp"
#include "src/records/profile.hpp"

namespace kv {

// Absent when the account has no row.
std::optional<ProfileData> get_profile(db::Connection& conn, const std::string& email);

// Replaces both fields; an unset one is stored as NULL.
void upsert_profile(db::Connection& conn, const std::string& email,
                    const std::optional<std::string>& nickname,
                    const std::optional<std::string>& avatar);

}  // namespace kv
