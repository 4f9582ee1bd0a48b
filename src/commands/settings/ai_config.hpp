#pragma once
// The configuration of the user's own AI provider, read from the settings
// table with its defaults. The API key is kept sealed at rest and opened here
// only, in memory, for the provider call.
#include <optional>
#include <string>

#include "src/db/connection.hpp"

namespace kv {

struct AiConfig {
  std::string provider;                // "openai_compatible" or "anthropic" (or a stored other text)
  std::optional<std::string> api_key;  // absent: no key, or one that cannot be opened here
  std::string base_url;
  std::string model;
};

std::string default_deepseek_base_url();  // "https://api.deepseek.com"
std::string default_deepseek_model();     // "deepseek-chat"

// Reads ai_provider, deepseek_api_key, deepseek_base_url, deepseek_model in
// that order; the caller holds the Db lock. Throws db::SqliteError.
AiConfig load_ai_config(db::Connection& conn);

}  // namespace kv
