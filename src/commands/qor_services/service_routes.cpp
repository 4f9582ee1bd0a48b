/*
 * Connects the page's command names to the service and sign-in functions. Each handler takes the
 * engine or bridge from its CommandArgs, reads the named arguments and calls one function; those
 * without a result answer null.
 */
#include "src/commands/qor_services/service_routes.hpp"

#include "src/commands/qor_services/service_commands.hpp"
#include "src/qor/bridge/deep_link_signin.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/router/router.hpp"

namespace kv {

void bind_qor_service_commands(Router& router) {
  router.bind("qor_list_devices", [](CommandArgs& a) -> Json { return qor::qor_list_devices(a.bridge().engine()); });
  router.bind("qor_revoke_device", [](CommandArgs& a) -> Json {
    // Taken before deviceId is read, so a failure to get the engine surfaces ahead of one in the
    // argument.
    qor::QorEngine& engine = a.bridge().engine();
    const std::string device_id = a.text("deviceId");
    qor::qor_revoke_device(engine, device_id);
    return nullptr;
  });
  router.bind("qor_get_ai_quota", [](CommandArgs& a) -> Json { return qor::qor_get_ai_quota(a.bridge().engine()); });
  router.bind("qor_confirm_signin", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    const bool accept = a.boolean("accept");
    qor::confirm_signin(bridge, accept);
    return nullptr;
  });
  router.bind("qor_take_signin_outcome", [](CommandArgs& a) -> Json {
    return qor::take_signin_outcome(a.bridge());
  });
}

}  // namespace kv
