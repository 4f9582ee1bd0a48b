#pragma once
// The one owner of the `settings` table. Each setting has its own reader and
// writer here, so its key is written once, in settings_store.cpp; the rest of
// the program never names a key. All of them expect the caller to hold the
// Db lock and throw db::SqliteError.
#include <optional>
#include <string>

#include "src/db/connection.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// The page's language choice: "en", "zh-CN" or "auto"; absent until first set.
std::optional<std::string> read_language_setting(db::Connection& conn);
void write_language_setting(db::Connection& conn, const std::string& lang);

// Whether reviews go to the official AI service instead of the user's own
// provider; false until first set.
bool read_official_ai_setting(db::Connection& conn);
void write_official_ai_setting(db::Connection& conn, bool enabled);

// The user's own AI provider, as stored. The API key is kept sealed: these
// carry the sealed text, never the key itself.
std::optional<std::string> read_ai_provider_setting(db::Connection& conn);
void write_ai_provider_setting(db::Connection& conn, const std::string& provider);
std::optional<std::string> read_sealed_ai_api_key_setting(db::Connection& conn);
void write_sealed_ai_api_key_setting(db::Connection& conn, const std::string& sealed_key);
std::optional<std::string> read_ai_base_url_setting(db::Connection& conn);
void write_ai_base_url_setting(db::Connection& conn, const std::string& base_url);
std::optional<std::string> read_ai_model_setting(db::Connection& conn);
void write_ai_model_setting(db::Connection& conn, const std::string& model);

// One row by its stored key, for the tests that check what a command stored
// under the key the archive format carries.
std::optional<std::string> get_setting(db::Connection& conn, const std::string& key);
void set_setting(db::Connection& conn, const std::string& key, const std::string& value);

// The backup's part: every setting the export carries, as stored. The
// settings are never imported or cleared.
void each_exported_setting_row(db::Connection& conn, const RowVisitor<SettingRow>& visit);

}  // namespace kv
