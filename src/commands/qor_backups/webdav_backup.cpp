#include "src/commands/qor_backups/webdav_backup.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "src/core/clock.hpp"
#include "src/qor/backup_cipher/backup_cipher.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/qor/webdav/retention.hpp"

namespace kv::qor {
namespace {

WebdavConfigData stored_target(const QorBridge& bridge, const std::string& email) {
  std::optional<WebdavConfigData> config = call_host(bridge.host().host_read_webdav_config, email);
  if (!config) throw QorError::state(kWebdavNotConfigured);
  return std::move(*config);
}

// Records the success on the target as it is stored now, so a change the
// user saved while the run was uploading survives it. A target switched to
// another folder or account meanwhile keeps its own record: this run's
// success says nothing about the new one.
void record_success(const QorBridge& bridge, const std::string& email, const WebdavConfigData& used) {
  std::optional<WebdavConfigData> now = call_host(bridge.host().host_read_webdav_config, email);
  if (!now || now->url != used.url || now->username != used.username) return;
  now->last_success_at = now_rfc3339();
  call_host(bridge.host().host_write_webdav_config, email, std::move(*now));
}

}  // namespace

Json run_webdav_backup(const QorBridge& bridge, const WebdavOptions& options) {
  QorEngine& engine = bridge.engine();
  const std::string email = engine.require_session();
  const WebdavConfigData config = stored_target(bridge, email);
  if (!config.enabled) throw QorError::state(kWebdavDisabled);
  const Key32 key = engine.current_data_key();
  const WebdavClient client(config.url, config.username, config.password, options);

  std::string file = encrypt_backup(key, call_host(bridge.host().host_export_backup));
  const std::string name = backup_file_name();
  client.upload(name, file);

  // Retention is housekeeping: a folder that cannot be listed or a file
  // that cannot be deleted leaves more copies, never fewer, and the backup
  // itself stands.
  std::vector<std::string> listed;
  try {
    listed = client.list_backups();
  } catch (const QorError&) {
  }
  for (const std::string& surplus : backups_to_delete(listed, name)) {
    try {
      client.remove(surplus);
    } catch (const QorError&) {
    }
  }

  record_success(bridge, email, config);
  Json reply = Json::object();
  reply["filename"] = name;
  reply["size"] = file.size();
  return reply;
}

void qor_test_webdav(const QorEngine& engine, const WebdavConfigData& data) {
  engine.require_session();
  const WebdavClient client(data.url, data.username, data.password);
  client.create_folder();
  client.check_folder();
}

Json qor_webdav_list_backups(const QorBridge& bridge) {
  const WebdavConfigData config = stored_target(bridge, bridge.engine().require_session());
  const WebdavClient client(config.url, config.username, config.password);
  Json names = Json::array();
  for (std::string& name : client.list_backups()) names.push_back(std::move(name));
  return names;
}

Json qor_webdav_restore_latest(const QorBridge& bridge) {
  QorEngine& engine = bridge.engine();
  const WebdavConfigData config = stored_target(bridge, engine.require_session());
  const WebdavClient client(config.url, config.username, config.password);
  const std::vector<std::string> names = client.list_backups();
  if (names.empty()) throw QorError::state(kWebdavNoBackups);
  std::string file = client.download(names.front());
  std::string archive = decrypt_backup(engine.current_data_key(), file);
  file.clear();
  return call_host(bridge.host().host_restore_backup, std::move(archive));
}

Json qor_get_webdav_config(const QorBridge& bridge) {
  const std::string email = bridge.engine().require_session();
  return to_json(call_host(bridge.host().host_read_webdav_config, email).value_or(WebdavConfigData{}));
}

void qor_set_webdav_config(const QorBridge& bridge, const WebdavConfigData& data) {
  const std::string email = bridge.engine().require_session();
  call_host(bridge.host().host_write_webdav_config, email, data);
}

}  // namespace kv::qor
