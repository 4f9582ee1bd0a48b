#pragma once
// Bodies of the settings commands: interface language, system locale, the
// own AI provider's configuration, opening a URL and the build queries.
#include <string>

#include "src/core/json.hpp"
#include "src/db/db.hpp"
#include "src/records/command_inputs.hpp"
#include "src/router/app_handle.hpp"

namespace kv {

// What the page may know of the provider configuration: whether a key is
// stored, never the key.
struct AiConfigView {
  bool has_api_key = false;
  std::string base_url;
  std::string model;
  std::string provider;
};
Json to_json(const AiConfigView& view);

std::string get_language(db::Db& db);
void set_language(db::Db& db, const std::string& lang);
std::string get_system_locale();
AiConfigView get_deepseek_config(db::Db& db);
void set_deepseek_config(db::Db& db, const SetDeepSeekConfigInput& input);
void open_url(AppHandle& app, const std::string& url);
std::string get_update_capability();
bool is_qor_build();

}  // namespace kv
