#pragma once
#include <string>

#include "src/core/errors.hpp"

namespace kv {

// A personalization refused before it is stored. Its text is a key the page
// translates.
class AiPersonalizationError : public CommandError {
 public:
  static AiPersonalizationError role_too_long() { return {"ai_personalization.role_too_long"}; }
  static AiPersonalizationError goal_too_long() { return {"ai_personalization.goal_too_long"}; }
  static AiPersonalizationError too_many_goals() { return {"ai_personalization.too_many_goals"}; }
  static AiPersonalizationError temperature_out_of_range() {
    return {"ai_personalization.temperature_out_of_range"};
  }

 private:
  AiPersonalizationError(const char* key) : CommandError(key) {}
};

}  // namespace kv
