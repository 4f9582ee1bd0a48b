#pragma once
// The personal commands as the page calls them: routed on the worker pool,
// over a real store file reached through the program's own host callbacks,
// with an engine whose session file names the account signed in. None of
// these commands talks to the account service, so the session's server is
// never asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/commands/qor_personal/personal_routes.hpp"
#include "src/db/row_ops.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/runtime/host_callbacks_builder.hpp"
#include "tests/support/qor/qor_fixture.hpp"
#include "tests/support/routed_store.hpp"

namespace kv::test {

inline const std::string kAnn = "ann@example.com";
inline const std::string kBob = "bob@example.com";

class PersonalTest : public ::testing::Test, public RoutedStore {
 protected:
  PersonalTest() : RoutedStore({bind_qor_personal_commands}) {
    open_store(home.data() / "done.db");
    host_state_.db = &db();
    sign_in(kAnn);
  }

  // Restarts the engine from a session of `email` (empty: nobody).
  void sign_in(const std::string& email) {
    qor::QorState s;
    s.server_url = "https://accounts.example.test";
    if (!email.empty()) {
      s.email = email;
      s.auth_key = "proof";
      s.access_token = "token";
      s.refresh_token = "refresh";
    }
    start(s);
  }
  void sign_out() { sign_in(""); }
  void start(const qor::QorState& s) {
    home.write_session(s);
    bridge_.reset();
    bridge_ = std::make_unique<qor::QorBridge>(
        bridge_app, std::make_unique<qor::QorEngine>(home.session_file(), test_engine_options()),
        build_host_callbacks(host_state_));
    use_bridge(*bridge_);
  }
  qor::QorBridge& bridge() { return *bridge_; }

  std::int64_t count(const std::string& sql) {
    auto lock = db().lock();
    return db::query_row_no_args(lock.conn(), sql);
  }
  // Rows of a query of one text column, one per line: a before-and-after
  // picture of a table.
  std::string rows(const std::string& sql) {
    auto lock = db().lock();
    std::string out;
    for (const std::string& line : db::collect_text_rows(lock.conn(), sql)) out += line + "\n";
    return out;
  }
  void exec(const std::string& sql) {
    auto lock = db().lock();
    lock.conn().execute(sql);
  }

  ScopedTimeZone tz{"UTC"};
  QorHome home;
  FakeApp bridge_app;

 private:
  ManagedState host_state_;
  std::unique_ptr<qor::QorBridge> bridge_;
};

}  // namespace kv::test
