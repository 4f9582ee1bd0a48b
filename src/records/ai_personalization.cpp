/*
 * Converts the personalization record to and from JSON under the same six keys. Reading lets
 * read_record() walk the shape and hands each value to a typed reader by its index.
 */
#include "src/records/ai_personalization.hpp"

namespace kv {

Json to_json(const AiPersonalizationData& data) {
  Json out = Json::object();
  out["enabled"] = data.enabled;
  out["role"] = data.role;
  out["goals"] = data.goals;
  out["tone"] = data.tone;
  out["focus"] = data.focus;
  out["temperature"] = data.temperature;
  return out;
}

AiPersonalizationData read_ai_personalization_data(const Json& v) {
  AiPersonalizationData data;
  RecordShape shape{"AiPersonalizationData",
                    {"enabled", "role", "goals", "tone", "focus", "temperature"},
                    {true, true, true, true, true, true},
                    6};
  read_record(v, shape, [&](size_t i, const Json& f) {
    // The index is the key's place in the shape's list, so both orders must change together. A
    // seventh key without its own case would land in `default` and overwrite the temperature.
    switch (i) {
      case 0: data.enabled = read_bool(f); break;
      case 1: data.role = read_text(f); break;
      case 2: data.goals = read_text(f); break;
      case 3: data.tone = read_text(f); break;
      case 4: data.focus = read_text(f); break;
      default: data.temperature = read_f64(f); break;
    }
  });
  return data;
}

}  // namespace kv
