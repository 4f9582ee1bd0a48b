/*
 * Finds the signed-in email through the bridge's engine, then asks its host for the record stored
 * under that email. Exceptions derived from std::exception end here.
 */
#include "src/commands/ai/personal_review_reads.hpp"

#include "src/commands/ai/personalization_lines.hpp"

namespace kv {

Personalization personalization_prompt(const qor::QorBridge& bridge, bool chinese, bool want_goals) {
  std::optional<AiPersonalizationData> record;
  try {
    // Without an email the record stays empty, and personalization_lines answers with its
    // defaults.
    if (std::optional<std::string> email = bridge.engine().status().email)
      record = bridge.host().host_read_ai_personalization(*email);
  } catch (const std::exception&) {
    // A review goes on without personalization rather than fail over it.
  }
  return personalization_lines(record, chinese, want_goals);
}

std::optional<WorkScheduleData> signed_in_work_schedule(const qor::QorBridge& bridge) {
  try {
    std::optional<std::string> email = bridge.engine().status().email;
    if (!email) return std::nullopt;
    return bridge.host().host_read_work_schedule(*email);
  } catch (const std::exception&) {
    // The caller sees the same answer as for nobody signed in.
    return std::nullopt;
  }
}

}  // namespace kv
