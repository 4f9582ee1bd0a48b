#pragma once
// An account's AI personalization, as the page, the engine and the store
// exchange it. Goals and focus stay single texts: goals one per line, focus
// keys separated by commas.
#include <string>

#include "src/core/json.hpp"

namespace kv {

struct AiPersonalizationData {
  bool enabled = false;
  std::string role;
  std::string goals;
  std::string tone = "encouraging";  // "encouraging", "direct" or "concise"
  std::string focus;                 // of "efficiency", "quality", "learning", "balance"
  double temperature = 0.7;
  bool operator==(const AiPersonalizationData&) const = default;
};

// What an account without a stored record reads as.
inline AiPersonalizationData default_ai_personalization() { return {}; }

// Keys enabled, role, goals, tone, focus, temperature.
Json to_json(const AiPersonalizationData& data);
// All six keys required (or the array of six); any JSON number is a
// temperature. Throws JsonReadError.
AiPersonalizationData read_ai_personalization_data(const Json& v);

}  // namespace kv
