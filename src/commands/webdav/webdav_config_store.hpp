#pragma once
// The only reader and writer of the `webdav_config` table outside the
// backup's bulk copy (which leaves the password out of exports and keeps a
// stored one on import only for the same server and user). Each runs on the
// connection its caller has locked and keys the row by the account's
// e-mail. Database failures throw db::SqliteError (its text is the
// database's own); a refused target throws WebdavConfigError, and a password
// that cannot be sealed throws SecretsError.
#include <optional>
#include <string>

#include "src/db/connection.hpp"
#include "src/records/webdav_config.hpp"

namespace kv {

// Absent when the account has no row. The password comes back in clear: a
// plain value stored earlier reads as itself, and a sealed one this user's
// key cannot open (a data folder copied from elsewhere) reads as empty, so
// the form asks for it again and a backup fails to authenticate instead of
// sending garbage.
std::optional<WebdavConfigData> get_webdav_config(db::Connection& conn, const std::string& email);

// Checks (check_webdav_config), seals the password, then inserts or replaces
// the whole row; lastSuccessAt is stored as given.
void upsert_webdav_config(db::Connection& conn, const std::string& email,
                          const WebdavConfigData& data);

}  // namespace kv
