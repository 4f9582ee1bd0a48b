/*
 * Answers the status query from the engine's own status and opens the account page through the app
 * handle.
 */
#include "src/commands/qor_account/status_commands.hpp"

#include "src/core/errors.hpp"
#include "src/qor/engine/build_settings.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {

Json status_json(const QorStatus& status) {
  Json out = Json::object();
  out["deviceId"] = status.device_id;
  out["e2e"] = status.e2e;
  out["email"] = status.email ? Json(*status.email) : Json(nullptr);
  out["loggedIn"] = status.logged_in;
  out["qorBuild"] = true;
  out["serverUrl"] = status.server_url;
  out["unlocked"] = status.unlocked;
  return out;
}

Json qor_status(const QorEngine& engine) { return status_json(engine.status()); }

void qor_open_website(AppHandle& app) {
  // Only CommandError is translated, with the opener's reason appended to the message; an
  // exception of another type passes through unchanged.
  try {
    app.open_url(account_page_url());
  } catch (const CommandError& e) {
    throw QorError::state(std::string("打开官网失败: ") + e.what());
  }
}

}  // namespace kv::qor
