#include "src/commands/settings/ai_config.hpp"

#include "src/commands/settings/settings_store.hpp"
#include "src/secrets/sealing.hpp"

namespace kv {

std::string default_deepseek_base_url() { return "https://api.deepseek.com"; }
std::string default_deepseek_model() { return "deepseek-chat"; }

AiConfig load_ai_config(db::Connection& conn) {
  AiConfig config;
  auto provider = get_setting(conn, "ai_provider");
  // "kelvarion" named the official service before it became its own switch.
  config.provider = !provider || *provider == "kelvarion" ? "openai_compatible" : *provider;
  if (auto stored = get_setting(conn, "deepseek_api_key")) config.api_key = unseal_secret(*stored);
  config.base_url = get_setting(conn, "deepseek_base_url").value_or(default_deepseek_base_url());
  config.model = get_setting(conn, "deepseek_model").value_or(default_deepseek_model());
  return config;
}

}  // namespace kv
