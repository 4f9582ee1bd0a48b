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

void upsert_webdav_config(db::Connection& conn, const std::string& email,
                          const WebdavConfigData& data) {
  WebdavConfigData checked = check_webdav_config(data);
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
      {email, std::int64_t{checked.enabled}, checked.url, checked.username,
       seal_secret(checked.password), db::opt(checked.last_success_at), now_rfc3339()});
}

}  // namespace kv
