/*
 * Decides on each call whether a cloud or WebDAV backup should run now, and runs it. Conditions
 * are tested from cheap to costly: the bridge and session first, then the host's stored settings,
 * then the network, and the export last. A pass whose conditions are not met returns silently,
 * while errors of the work itself reach the caller.
 */
#include "src/commands/qor_backups/backup_passes.hpp"

#include <optional>
#include <string>

#include "src/commands/qor_backups/cloud_backup.hpp"
#include "src/commands/qor_backups/webdav_backup.hpp"
#include "src/commands/qor_backups/webdav_due.hpp"
#include "src/core/clock.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/router/managed_state.hpp"

namespace kv::qor {

void cloud_backup_pass(ManagedState& state) {
  QorBridge* bridge = state.bridge.load();
  if (!bridge) return;
  QorEngine& engine = bridge->engine();
  if (!engine.status().unlocked || engine.state().access_token.empty()) return;
  std::string archive = call_host(bridge->host().host_export_backup);
  run_cloud_backup(engine, std::move(archive), backup_file_name());
}

void webdav_backup_pass(ManagedState& state, const WebdavOptions& options) {
  QorBridge* bridge = state.bridge.load();
  if (!bridge) return;
  QorEngine& engine = bridge->engine();
  const QorStatus status = engine.status();
  if (!status.email) return;
  const std::optional<WebdavConfigData> config =
      call_host(bridge->host().host_read_webdav_config, *status.email);
  if (!config || !config->enabled) return;
  // The status is read afresh, since the session may have changed during the host call.
  if (!engine.status().unlocked) return;
  try {
    // The key itself is discarded; the call is a probe that throws when the session holds none.
    engine.current_data_key();
  } catch (const QorError&) {
    return;
  }
  if (!webdav_backup_due(config->last_success_at, clock().now())) return;
  WebdavClient(config->url, config->username, config->password, options).check_folder();
  run_webdav_backup(*bridge, options);
}

}  // namespace kv::qor
