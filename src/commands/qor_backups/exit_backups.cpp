#include "src/commands/qor_backups/exit_backups.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "src/commands/qor_backups/cloud_backup.hpp"
#include "src/commands/qor_backups/webdav_backup.hpp"
#include "src/net/http_cancel.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/router/managed_state.hpp"

namespace kv::qor {
namespace {

// Calls `fire` once `at` has come, unless it is dropped first. The cloud
// run's service calls carry no deadline of their own short enough for the
// exit; this ends them where they wait.
class Watchdog {
 public:
  Watchdog(std::chrono::steady_clock::time_point at, std::function<void()> fire)
      : thread_([this, at, fire = std::move(fire)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!wake_.wait_until(lock, at, [this] { return done_; })) fire();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

void cloud_backup_now(ManagedState& state, const ExitBound& bound) {
  QorBridge* bridge = state.bridge.load();
  if (!bridge || !bridge->engine().status().unlocked) return;
  try {
    std::string archive = call_host(bridge->host().host_export_backup);
    const std::string name = backup_file_name();
    const auto deadline = std::chrono::steady_clock::now() + bound.limit;
    Watchdog watchdog(deadline, bound.cancel_service_requests
                                    ? bound.cancel_service_requests
                                    : std::function<void()>([] { http::cancel_all_requests(); }));
    run_cloud_backup(bridge->engine(), std::move(archive), name, deadline);
  } catch (const std::exception&) {
  }
}

void webdav_backup_now(ManagedState& state, const ExitBound& bound) {
  QorBridge* bridge = state.bridge.load();
  if (!bridge || !bridge->engine().status().unlocked) return;
  // A group of its own: the cloud run's time-out may already have ended
  // every request of the program's exit group.
  http::Cancellation own;
  WebdavOptions options;
  options.run_deadline = std::chrono::steady_clock::now() + bound.limit;
  options.cancellation = &own;
  try {
    run_webdav_backup(*bridge, options);
  } catch (const std::exception&) {
  }
}

}  // namespace kv::qor
