/*
 * Passes the AI settings between the commands and the host: the official switch without a session,
 * the personalization under the email of the signed-in account.
 */
#include "src/commands/qor_personal/ai_settings_commands.hpp"

namespace kv::qor {

bool qor_get_ai_official(const QorBridge& bridge) { return call_host(bridge.host().host_read_ai_official); }

void qor_set_ai_official(const QorBridge& bridge, bool enabled) {
  call_host(bridge.host().host_write_ai_official, enabled);
}

Json qor_get_ai_personalization(const QorBridge& bridge) {
  const std::string email = bridge.engine().require_session();
  const std::optional<AiPersonalizationData> stored =
      call_host(bridge.host().host_read_ai_personalization, email);
  // The defaults are only returned, not written, so reading does not create a record.
  return to_json(stored.value_or(default_ai_personalization()));
}

void qor_set_ai_personalization(const QorBridge& bridge, const AiPersonalizationData& data) {
  const std::string email = bridge.engine().require_session();
  call_host(bridge.host().host_write_ai_personalization, email, data);
}

}  // namespace kv::qor
