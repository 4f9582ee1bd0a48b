/*
 * Runs the device and quota requests of the signed-in account. Each command wraps one API call in
 * a lambda and hands it to authed_call, which supplies the client and access token; results become
 * JSON here, while revoking returns nothing.
 */
#include "src/commands/qor_services/service_commands.hpp"

#include "src/qor/client/account_calls.hpp"
#include "src/qor/client/service_calls.hpp"
#include "src/qor/engine/authed_call.hpp"

namespace kv::qor {

Json qor_list_devices(QorEngine& engine) {
  return device_list_json(authed_call(
      engine, [](const ApiClient& client, const std::string& token) { return api_list_devices(client, token); }));
}

void qor_revoke_device(QorEngine& engine, const std::string& device_id) {
  authed_call(engine, [&](const ApiClient& client, const std::string& token) {
    api_revoke_device(client, token, device_id);
  });
}

Json qor_get_ai_quota(QorEngine& engine) {
  return to_json(authed_call(
      engine, [](const ApiClient& client, const std::string& token) { return api_ai_quota(client, token); }));
}

}  // namespace kv::qor
