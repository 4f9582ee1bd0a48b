/*
 * Assembles the provider configuration from four separate settings, filling in a default for
 * whatever was not stored.
 */
#include "src/commands/settings/ai_config.hpp"

#include "src/commands/settings/settings_store.hpp"
#include "src/secrets/sealing.hpp"

namespace kv {

std::string default_deepseek_base_url() { return "https://api.deepseek.com"; }
std::string default_deepseek_model() { return "deepseek-chat"; }

AiConfig load_ai_config(db::Connection& conn) {
  AiConfig config;
  auto provider = read_ai_provider_setting(conn);
  // "kelvarion" named the official service before it became its own switch.
  config.provider = !provider || *provider == "kelvarion" ? "openai_compatible" : *provider;
  if (auto stored = read_sealed_ai_api_key_setting(conn)) config.api_key = unseal_secret(*stored);
  config.base_url = read_ai_base_url_setting(conn).value_or(default_deepseek_base_url());
  // The default replaces only an absent row: with no row the model is "deepseek-chat", while a
  // stored empty text would be kept as it is.
  config.model = read_ai_model_setting(conn).value_or(default_deepseek_model());
  return config;
}

}  // namespace kv
