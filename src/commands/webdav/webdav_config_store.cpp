/*
 * Stores one WebDAV login per e-mail, sealing new passwords on the way in and opening them only in
 * get_webdav_config. Saving and importing both end in write_row, whose last argument chooses
 * between sealing the row's password and keeping a text as it stands. Exported rows carry an empty
 * password, which import_webdav_config_row takes as the sign to look for a stored login. A replace
 * has to call all_webdav_logins before clear_webdav_config_rows and pass the map on as `before`.
 */
#include "src/commands/webdav/webdav_config_store.hpp"

#include "src/commands/webdav/webdav_config_check.hpp"
#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"
#include "src/secrets/sealing.hpp"

namespace kv {

std::optional<WebdavConfigData> get_webdav_config(db::Connection& conn, const std::string& email) {
  return db::query_optional<WebdavConfigData>(
      conn,
      "SELECT enabled, url, username, password, last_success_at\n"
      "         FROM webdav_config WHERE email = ?1",
      {email}, [](const db::Row& r) {
        return WebdavConfigData{r.integer(0) != 0, r.text(1), r.text(2),
                                unseal_secret(r.text(3)).value_or(""), r.optional_text(4)};
      });
}

namespace {

// The one writer of a row, and the one place a password is sealed: a new
// password (typed, or carried by an archive) goes in sealed; a value already
// stored is kept as it is, sealed or plain.
void write_row(db::Connection& conn, const WebdavConfigRow& row,
               const std::optional<std::string>& kept_password) {
  // On a conflict every column but the key is overwritten, so the caller must supply the complete
  // row: an absent last_success_at replaces an earlier one too.
  conn.execute(
      "INSERT INTO webdav_config\n"
      "         (email, enabled, url, username, password, last_success_at, updated_at)\n"
      "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)\n"
      "         ON CONFLICT(email) DO UPDATE SET\n"
      "         enabled = excluded.enabled,\n"
      "         url = excluded.url,\n"
      "         username = excluded.username,\n"
      "         password = excluded.password,\n"
      "         last_success_at = excluded.last_success_at,\n"
      "         updated_at = excluded.updated_at",
      {row.email, row.enabled, row.url, row.username,
       kept_password ? *kept_password : seal_secret(row.password), db::opt(row.last_success_at),
       row.updated_at});
}

// The password is not opened here, so it can be written back unchanged without being sealed a
// second time.
std::optional<WebdavLogin> stored_login(db::Connection& conn, const std::string& email) {
  return db::query_optional<WebdavLogin>(
      conn, "SELECT url, username, password FROM webdav_config WHERE email = ?1", {email},
      [](const db::Row& r) { return WebdavLogin{r.text(0), r.text(1), r.text(2)}; });
}

}  // namespace

void upsert_webdav_config(db::Connection& conn, const std::string& email,
                          const WebdavConfigData& data) {
  WebdavConfigData checked = check_webdav_config(data);
  // The absent last argument makes write_row seal the password; updated_at is the moment of
  // saving.
  write_row(conn,
            {email, std::int64_t{checked.enabled}, checked.url, checked.username, checked.password,
             checked.last_success_at, now_rfc3339()},
            std::nullopt);
}

std::vector<WebdavConfigRow> read_webdav_config_rows(db::Connection& conn) {
  return db::collect_rows<WebdavConfigRow>(
      conn,
      "SELECT email, enabled, url, username, last_success_at, updated_at\n"
      "         FROM webdav_config",
      {}, [](const db::Row& r) {
        return WebdavConfigRow{r.text(0), r.integer(1),        r.text(2), r.text(3),
                               "",        r.optional_text(4), r.text(5)};
      });
}

WebdavLogins all_webdav_logins(db::Connection& conn) {
  WebdavLogins logins;
  db::Statement stmt = conn.prepare("SELECT email, url, username, password FROM webdav_config");
  while (stmt.step()) {
    db::Row r = stmt.row();
    logins[r.text(0)] = WebdavLogin{r.text(1), r.text(2), r.text(3)};
  }
  return logins;
}

void import_webdav_config_row(db::Connection& conn, const WebdavConfigRow& row,
                              const WebdavLogins* before) {
  // A row with its own password needs no look at the stored login, and its updated_at stays the
  // archive's.
  if (!row.password.empty()) {
    write_row(conn, row, std::nullopt);
    return;
  }
  std::optional<WebdavLogin> stored = stored_login(conn, row.email);
  // The row now in the table wins; `before` is asked only when the account has none, as after the
  // table was cleared.
  if (!stored && before) {
    auto it = before->find(row.email);
    if (it != before->end()) stored = it->second;
  }
  // The comparison is exact, so a URL that differs only by a trailing slash counts as another
  // server and the stored password is dropped.
  bool same_login = stored && stored->url == row.url && stored->username == row.username;
  // A mismatch passes an empty string, not an absent value: write_row then stores the empty text
  // as it is, where an absent value would make it seal the row's empty password.
  write_row(conn, row, same_login ? stored->password : std::string());
}

void clear_webdav_config_rows(db::Connection& conn) { conn.execute("DELETE FROM webdav_config"); }

}  // namespace kv
