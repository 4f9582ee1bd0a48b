/*
 * Builds the engine into a bridge, publishes a plain pointer to it in the managed state, and only
 * then starts the background work.
 */
#include "src/qor/bridge/setup_qor.hpp"

#include "src/qor/bridge/startup_login.hpp"
#include "src/router/managed_state.hpp"

namespace kv::qor {

std::unique_ptr<QorBridge> setup_qor(const QorHost& host, std::filesystem::path session_file,
                                     HostCallbacks callbacks, EngineOptions options) {
  auto engine = std::make_unique<QorEngine>(std::move(session_file), std::move(options));
  auto bridge = std::make_unique<QorBridge>(host.app, std::move(engine), std::move(callbacks));
  // Stored before the sign-in is posted: startup_login_task() gives up at once on a null bridge.
  host.state.bridge.store(bridge.get());
  // The closures outlive this call, so they capture the state's address and copies of the passes,
  // not `host`.
  ManagedState* state = &host.state;
  host.post([state] { startup_login_task(*state); });
  start_loop(host.timers, kCloudBackupPeriod, host.post,
             [state, pass = host.cloud_backup_pass] { pass(*state); });
  start_loop(host.timers, kWebdavCheckPeriod, host.post,
             [state, pass = host.webdav_backup_pass] { pass(*state); });
  return bridge;
}

}  // namespace kv::qor
