#include "src/qor/bridge/background_loops.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "src/core/clock.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/bridge/cloud_backup.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/bridge/webdav_backup.hpp"
#include "src/qor/bridge/webdav_due.hpp"
#include "src/router/managed_state.hpp"

namespace kv::qor {
namespace {

// A loop is owned by its pending timer or its queued pass, and by nothing
// else: once the timers are stopped and the pool has dropped its queue, the
// loop is gone with them.
class Loop : public std::enable_shared_from_this<Loop> {
 public:
  Loop(Timers& timers, std::chrono::seconds period, Post post, std::function<void()> pass)
      : timers_(timers), period_(period), post_(std::move(post)), pass_(std::move(pass)) {}

  void arm() {
    timers_.after(period_, [self = shared_from_this()] {
      self->post_([self] {
        try {
          self->pass_();
        } catch (const std::exception&) {
        }
        self->arm();
      });
    });
  }

 private:
  Timers& timers_;
  const std::chrono::seconds period_;
  const Post post_;
  const std::function<void()> pass_;
};

}  // namespace

void start_loop(Timers& timers, std::chrono::seconds period, Post post, std::function<void()> pass) {
  std::make_shared<Loop>(timers, period, std::move(post), std::move(pass))->arm();
}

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
  if (!engine.status().unlocked) return;
  try {
    engine.current_data_key();
  } catch (const QorError&) {
    return;
  }
  if (!webdav_backup_due(config->last_success_at, clock().now())) return;
  WebdavClient(config->url, config->username, config->password, options).check_folder();
  run_webdav_backup(*bridge, options);
}

}  // namespace kv::qor
