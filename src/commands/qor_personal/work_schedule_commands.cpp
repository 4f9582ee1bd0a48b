/*
 * Reads and replaces the signed-in account's work schedule. Both commands first take the e-mail
 * from require_session and then pass it to the host's store, so the page never chooses the
 * account.
 */
#include "src/commands/qor_personal/work_schedule_commands.hpp"

namespace kv::qor {

Json qor_get_work_schedule(const QorBridge& bridge) {
  const std::string email = bridge.engine().require_session();
  const std::optional<WorkScheduleData> stored = call_host(bridge.host().host_read_work_schedule, email);
  return stored ? to_json(*stored) : Json(nullptr);
}

void qor_set_work_schedule(const QorBridge& bridge, const WorkScheduleData& data) {
  const std::string email = bridge.engine().require_session();
  call_host(bridge.host().host_write_work_schedule, email, data);
}

}  // namespace kv::qor
