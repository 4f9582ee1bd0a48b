/*
 * Signs a stored session in again from a snapshot of the engine's state, then writes the new
 * tokens back under a condition.
 */
#include "src/qor/bridge/startup_login.hpp"

#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/client/account_calls.hpp"
#include "src/router/managed_state.hpp"

namespace kv::qor {

void startup_login_task(ManagedState& state) {
  QorBridge* bridge = state.bridge.load();
  if (!bridge) return;
  QorEngine& engine = bridge->engine();
  // This copy both fills the request and is what the session is compared with once the reply is
  // in.
  const QorState stored = engine.state();
  if (!stored.signed_in()) return;
  try {
    const ApiClient client = engine.client();
    const LoginResponse reply =
        api_login(client, {stored.email, stored.auth_key, stored.device_id, engine.device_label(), "desktop"});
    // Compares and writes in one update, since the session may have changed while the request was
    // under way.
    engine.update_if([&](Session& now) {
      const QorState& s = now.state;
      if (s.email != stored.email || s.server_url != stored.server_url || s.auth_key != stored.auth_key ||
          !s.signed_in())
        return false;
      now.state.access_token = reply.access_token;
      now.state.refresh_token = reply.refresh_token;
      return true;
    });
  } catch (const QorError&) {
  }
}

}  // namespace kv::qor
