#pragma once
// A bridge for the backup tests: an engine signed in on the account-service
// stand-in with the account's data key, and host callbacks over memory that
// count the exports and keep what a restore was handed, so a test can tell
// an archive that was built, or merged, from one that was not.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/router/managed_state.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor::test_bed {

inline constexpr const char* kArchive = "PK\x03\x04 an archive of every task";

// The text a call failed with, or "ok".
template <typename Call>
std::string outcome(Call call) {
  try {
    call();
    return "ok";
  } catch (const QorError& e) {
    return e.what();
  }
}

struct MemoryHost {
  std::mutex mutex;
  std::atomic<int> exports{0};
  std::vector<std::string> restored;  // archives handed to the import
  std::optional<WebdavConfigData> webdav;
  std::optional<std::string> export_error;

  HostCallbacks callbacks() {
    HostCallbacks h;
    h.host_export_backup = [this] {
      ++exports;
      if (export_error) throw HostCallbackError(*export_error);
      return std::string(kArchive);
    };
    h.host_restore_backup = [this](std::string archive) {
      std::lock_guard<std::mutex> lock(mutex);
      restored.push_back(std::move(archive));
      Json summary = Json::object();
      for (const char* key : {"logsCreated", "logsUpdated", "projectsCreated", "projectsUpdated",
                              "reportsCreated", "reportsUpdated", "tasksCreated", "tasksUpdated"})
        summary[key] = 0;
      summary["tasksCreated"] = 1;
      return summary;
    };
    h.host_read_webdav_config = [this](std::string) {
      std::lock_guard<std::mutex> lock(mutex);
      return webdav;
    };
    h.host_write_webdav_config = [this](std::string, WebdavConfigData data) {
      std::lock_guard<std::mutex> lock(mutex);
      webdav = std::move(data);
    };
    return h;
  }
};

class Bed {
 public:
  explicit Bed(const test::QorStandin& standin, bool e2e = true, const std::string& email = "ada@example.test")
      : account(test::put_account(standin, email, "pw", e2e)) {
    home.write_session(test::signed_in_session(standin, account));
    bridge = std::make_unique<QorBridge>(
        app, std::make_unique<QorEngine>(home.session_file(), test::test_engine_options(&cancellation)),
        host.callbacks());
    if (e2e) unlock();
    state.bridge = bridge.get();
  }
  ~Bed() { state.bridge = nullptr; }

  void unlock() {
    bridge->engine().update([&](Session& s) { s.set_data_key(account.data_key); });
  }
  void lock() {
    bridge->engine().update([&](Session& s) { s.set_data_key(std::nullopt); });
  }
  void sign_out() {
    bridge->engine().update([&](Session& s) {
      s.state.email.clear();
      s.state.access_token.clear();
      s.state.refresh_token.clear();
    });
  }
  QorEngine& engine() { return bridge->engine(); }

  http::Cancellation cancellation;
  test::QorHome home;
  test::FakeApp app;
  MemoryHost host;
  test::StandinAccount account;
  std::unique_ptr<QorBridge> bridge;
  ManagedState state;
};

}  // namespace kv::qor::test_bed
