#pragma once
// The account commands as the page calls them: routed on the worker pool,
// with a bridge whose engine keeps its session in a private data folder and
// talks to the account-service stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "src/commands/qor_account/account_routes.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "tests/support/qor/qor_fixture.hpp"
#include "tests/support/routed_store.hpp"

namespace kv::test {

class QorAccountTest : public StandinSuite, public RoutedStore {
 protected:
  QorAccountTest() : RoutedStore({bind_qor_account_commands}) {}

  void SetUp() override { standin().reset(); }

  // Starts the engine from `session` (written first unless it is none);
  // without one, from a session that only names the stand-in.
  void start(std::optional<qor::QorState> session = std::nullopt, bool write = true) {
    if (!session) {
      session = qor::QorState{};
      session->server_url = standin().base_url();
    }
    if (write) home.write_session(*session);
    bridge_.reset();
    bridge_ = std::make_unique<qor::QorBridge>(
        bridge_app, std::make_unique<qor::QorEngine>(home.session_file(), test_engine_options()),
        qor::HostCallbacks{});
    use_bridge(*bridge_);
  }
  qor::QorEngine& engine() { return bridge_->engine(); }
  Json status() { return ok("qor_status"); }
  // Requests the stand-in received for `path` (query left off).
  Json sent(const std::string& path) const {
    Json out = Json::array();
    for (const Json& r : standin().requests()) {
      std::string p = r["path"];
      if (p.substr(0, p.find('?')) == path) out.push_back(r);
    }
    return out;
  }
  // Puts a file where the session file's folder is, so no save succeeds.
  void break_saving() {
    std::filesystem::remove_all(home.data());
    std::ofstream(home.data()) << "not a folder";
  }

  QorHome home;
  FakeApp bridge_app;

 private:
  std::unique_ptr<qor::QorBridge> bridge_;
};

}  // namespace kv::test
