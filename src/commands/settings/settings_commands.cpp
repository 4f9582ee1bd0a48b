#include "src/commands/settings/settings_commands.hpp"

#include <string_view>

#include "src/commands/settings/ai_config.hpp"
#include "src/commands/settings/settings_error.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/core/os_ports.hpp"
#include "src/core/text.hpp"
#include "src/core/url_policy.hpp"
#include "src/db/db_errors.hpp"
#include "src/secrets/sealing.hpp"

namespace kv {
namespace {

// Runs store work, turning a database failure into the settings key; the
// database's message may quote stored values and is not shown.
template <typename Work>
auto guarded(Work work) -> decltype(work()) {
  return db::with_db_errors([](const db::SqliteError&) { return SettingsError::database(); }, work);
}

// C0 controls (CR, LF, tab, NUL ...), DEL and the C1 controls (U+0080 to
// U+009F, two bytes in UTF-8).
bool has_control_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

Json to_json(const AiConfigView& view) {
  return Json{{"hasApiKey", view.has_api_key},
              {"baseUrl", view.base_url},
              {"model", view.model},
              {"provider", view.provider}};
}

std::string get_language(db::Db& db) {
  auto lock = db.lock();
  return guarded([&] { return read_language_setting(lock.conn()).value_or("auto"); });
}

void set_language(db::Db& db, const std::string& lang) {
  auto lock = db.lock();
  const std::string trimmed = trim_unicode(lang);
  if (trimmed != "en" && trimmed != "zh-CN" && trimmed != "auto") throw SettingsError::invalid_language();
  guarded([&] { write_language_setting(lock.conn(), trimmed); });
}

std::string get_system_locale() { return ui_language().preferred(); }

AiConfigView get_deepseek_config(db::Db& db) {
  auto lock = db.lock();
  AiConfig config = guarded([&] { return load_ai_config(lock.conn()); });
  return {config.api_key.has_value(), config.base_url, config.model, config.provider};
}

void set_deepseek_config(db::Db& db, const SetDeepSeekConfigInput& input) {
  const std::string key = input.api_key ? trim_unicode(*input.api_key) : std::string();
  // A key with a line break inside would be stored and then break every
  // request it goes into (it cannot be a header value), so it is refused
  // before anything of this call is written. Line breaks around a pasted key
  // are gone with the trimming.
  if (has_control_character(key)) throw SettingsError::invalid_api_key();

  auto lock = db.lock();
  auto& conn = lock.conn();
  guarded([&] {
    // Sealed before it touches the store: the key is never written in the
    // clear, and a failure to seal leaves the stored key as it was.
    if (!key.empty()) write_sealed_ai_api_key_setting(conn, seal_secret(key));
    std::string base_url = trim_unicode(input.base_url);
    write_ai_base_url_setting(conn, base_url.empty() ? default_deepseek_base_url() : base_url);
    std::string model = trim_unicode(input.model);
    write_ai_model_setting(conn, model.empty() ? default_deepseek_model() : model);
    if (input.provider) {
      const std::string provider = trim_unicode(*input.provider);
      if (provider == "anthropic" || provider == "openai_compatible")
        write_ai_provider_setting(conn, provider);
    }
  });
}

void open_url(AppHandle& app, const std::string& url) {
  // Checked here as well as in the app handle: the page is outside input,
  // and a file: or custom-scheme URL must never reach the system's launcher.
  if (!is_openable_url(url)) throw CommandError("只能打开 http、https、mailto 或 tel 链接");
  app.open_url(url);
}

std::string get_update_capability() { return "full"; }

bool is_qor_build() { return true; }

}  // namespace kv
