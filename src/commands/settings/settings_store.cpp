#include "src/commands/settings/settings_store.hpp"

#include "src/db/row_ops.hpp"

namespace kv {

std::optional<std::string> get_setting(db::Connection& conn, const std::string& key) {
  try {
    return db::query_row_str_arg(conn, "SELECT value FROM settings WHERE key = ?1", key);
  } catch (const db::NoRowsError&) {
    return std::nullopt;
  }
}

void set_setting(db::Connection& conn, const std::string& key, const std::string& value) {
  conn.execute(
      "INSERT INTO settings (key, value) VALUES (?1, ?2)\nON CONFLICT(key) DO UPDATE SET value = ?2",
      {key, value});
}

}  // namespace kv
