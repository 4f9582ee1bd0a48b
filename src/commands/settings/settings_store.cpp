/*
 * Maps each setting to one row of a key/value text table. The named readers and writers pass their
 * constant key to get_setting and set_setting, which hold the only single-row SQL; the export
 * walks the table itself. Values are not checked here, so callers must validate, trim and seal
 * beforehand.
 */
#include "src/commands/settings/settings_store.hpp"

#include "src/db/row_ops.hpp"

namespace kv {
namespace {

// The stored keys. They travel in backup archives, so they never change.
constexpr char kLanguage[] = "lang";
constexpr char kOfficialAi[] = "ai_use_official";
constexpr char kAiProvider[] = "ai_provider";
constexpr char kAiApiKey[] = "deepseek_api_key";
constexpr char kAiBaseUrl[] = "deepseek_base_url";
constexpr char kAiModel[] = "deepseek_model";

}  // namespace

std::optional<std::string> get_setting(db::Connection& conn, const std::string& key) {
  try {
    // Only a missing row becomes nullopt; other database errors pass through to the caller, so a
    // failed read is never mistaken for an unset value.
    return db::query_row_str_arg(conn, "SELECT value FROM settings WHERE key = ?1", key);
  } catch (const db::NoRowsError&) {
    return std::nullopt;
  }
}

void set_setting(db::Connection& conn, const std::string& key, const std::string& value) {
  // The upsert lets the first write and later ones share a statement, leaving one row per key.
  conn.execute(
      "INSERT INTO settings (key, value) VALUES (?1, ?2)\nON CONFLICT(key) DO UPDATE SET value = ?2",
      {key, value});
}

std::optional<std::string> read_language_setting(db::Connection& conn) {
  return get_setting(conn, kLanguage);
}
void write_language_setting(db::Connection& conn, const std::string& lang) {
  set_setting(conn, kLanguage, lang);
}

// An absent row compares unequal to "1", so unset reads as false, as does any text other than
// exactly "1".
bool read_official_ai_setting(db::Connection& conn) { return get_setting(conn, kOfficialAi) == "1"; }
void write_official_ai_setting(db::Connection& conn, bool enabled) {
  set_setting(conn, kOfficialAi, enabled ? "1" : "0");
}

std::optional<std::string> read_ai_provider_setting(db::Connection& conn) {
  return get_setting(conn, kAiProvider);
}
void write_ai_provider_setting(db::Connection& conn, const std::string& provider) {
  set_setting(conn, kAiProvider, provider);
}

std::optional<std::string> read_sealed_ai_api_key_setting(db::Connection& conn) {
  return get_setting(conn, kAiApiKey);
}
void write_sealed_ai_api_key_setting(db::Connection& conn, const std::string& sealed_key) {
  set_setting(conn, kAiApiKey, sealed_key);
}

std::optional<std::string> read_ai_base_url_setting(db::Connection& conn) {
  return get_setting(conn, kAiBaseUrl);
}
void write_ai_base_url_setting(db::Connection& conn, const std::string& base_url) {
  set_setting(conn, kAiBaseUrl, base_url);
}

std::optional<std::string> read_ai_model_setting(db::Connection& conn) {
  return get_setting(conn, kAiModel);
}
void write_ai_model_setting(db::Connection& conn, const std::string& model) {
  set_setting(conn, kAiModel, model);
}

// The excluded key is joined into the SQL text, which works because it is a constant of this file
// without quotes; text from outside must not be added this way.
void each_exported_setting_row(db::Connection& conn, const RowVisitor<SettingRow>& visit) {
  // The user's own AI provider key never leaves this machine.
  each_table_row(conn, std::string("SELECT key, value FROM settings WHERE key != '") + kAiApiKey + "'",
                 visit);
}

}  // namespace kv
