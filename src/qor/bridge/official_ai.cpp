/*
 * Sends one prompt through authed_call, which supplies the client and access token for
 * ai_proxy_call.
 */
#include "src/qor/bridge/official_ai.hpp"

#include "src/qor/engine/authed_call.hpp"

namespace kv::qor {

std::string official_ai_chat(QorBridge* bridge, const std::string& system, const std::string& user,
                             double temperature, std::chrono::milliseconds bound) {
  if (!bridge) throw QorError::state("Qor 组件未初始化");
  // The token arrives as an argument and is not captured, so a repeated call can carry a refreshed
  // one.
  return authed_call(bridge->engine(), [&](const ApiClient& client, const std::string& token) {
    return ai_proxy_call(client, token, system, user, temperature, bound);
  });
}

}  // namespace kv::qor
