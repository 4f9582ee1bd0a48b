#pragma once
// Every statement on the `webdav_config` table, the backup's part included
// (which leaves the password out of exports and keeps a stored one on import
// only for the same server and user). Each runs on the connection its caller
// has locked and keys the row by the account's e-mail. Database failures throw db::SqliteError (its text is the
// database's own); a refused target throws WebdavConfigError, and a password
// that cannot be sealed throws SecretsError.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/table_rows.hpp"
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

// The backup's part. Every row as stored, every password left out (the
// empty text: the column is never read).
std::vector<WebdavConfigRow> read_webdav_config_rows(db::Connection& conn);

// A stored login: the password as stored (sealed or plain).
struct WebdavLogin {
  std::string url, username, password;
};
using WebdavLogins = std::unordered_map<std::string, WebdavLogin>;  // by e-mail

// Every stored login; a replace reads them before the rows go, so it does
// not blank the passwords.
WebdavLogins all_webdav_logins(db::Connection& conn);

// Writes one archived row over the account's row. A password the row
// carries is stored sealed. Without one, the stored password (else the one
// in `before`, when given) stays only for the same server and user: an
// archive must not send this machine's credentials somewhere else.
void import_webdav_config_row(db::Connection& conn, const WebdavConfigRow& row,
                              const WebdavLogins* before);

void clear_webdav_config_rows(db::Connection& conn);

}  // namespace kv
