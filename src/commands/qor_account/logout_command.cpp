/*
 * Signs out in two steps: first a request to revoke the device, whose QorError is tolerated, then
 * the local reset. The order matters, because authed_call works with the session that the reset
 * wipes.
 */
#include "src/commands/qor_account/logout_command.hpp"

#include "src/qor/client/account_calls.hpp"
#include "src/qor/engine/authed_call.hpp"

namespace kv::qor {

void qor_logout(QorEngine& engine) {
  const QorState session = engine.state();
  if (session.signed_in() && !session.device_id.empty()) {
    try {
      authed_call(engine, [&](const ApiClient& client, const std::string& token) {
        api_revoke_device(client, token, session.device_id);
      });
    } catch (const QorError&) {
      // The device stays in the account's list; signing out goes on.
    }
  }
  engine.update([&](Session& now) {
    now.state = QorState{};
    now.state.server_url = session.server_url;
    now.set_data_key(std::nullopt);
  });
}

}  // namespace kv::qor
