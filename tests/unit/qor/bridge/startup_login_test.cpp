// The start-up sign-in against the real stand-in.
#include "src/qor/bridge/startup_login.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/qor/bridge/qor_bridge.hpp"
#include "src/router/managed_state.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor {
namespace {

using test::QorStandin;

// The task takes the bridge from the ManagedState, as in the program, and reports nothing itself;
// the tests judge it by the logins counted, the session in memory and the file.
class StartupLoginTest : public test::StandinSuite {
 protected:
  void SetUp() override {
    standin().reset();
    account = test::put_account(standin(), "ada@example.test", "pw");
    stored = test::signed_in_session(standin(), account, "dev-1");
  }

  void start(const QorState& session) {
    home.write_session(session);
    bridge = std::make_unique<QorBridge>(
        app, std::make_unique<QorEngine>(home.session_file(), test::test_engine_options()), HostCallbacks{});
    // Must follow every rebuild of the bridge, because the state holds a bare pointer and the old
    // bridge is destroyed by the assignment above.
    state.bridge = bridge.get();
  }
  int logins() const { return standin().count("POST /auth/login"); }

  test::QorHome home;
  test::FakeApp app;
  ManagedState state;
  std::unique_ptr<QorBridge> bridge;
  test::StandinAccount account;
  QorState stored;
};

TEST_F(StartupLoginTest, RenewsBothTokensAndNothingElse) {
  start(stored);
  // The account's flag on the service differs from the stored one: kept.
  standin().fault({{"route", "POST /auth/login"}, {"mutate", {{"set", {{"e2e", false}, {"wrapped_dek_kek", "X"}}}}}});
  // Logins are compared with a count taken just before the task, so whatever the setup sent does
  // not matter.
  const int before = logins();
  startup_login_task(state);
  EXPECT_EQ(logins(), before + 1);
  Json body = Json::parse(std::string(standin().requests().back()["body"]));
  // Both sides pass through Json, which sorts the keys, so this fixes members and values but not
  // the order in which they were sent.
  EXPECT_EQ(body.dump(), Json({{"email", "ada@example.test"},
                               {"auth_key", account.auth_key},
                               {"device_id", "dev-1"},
                               {"device_name", "test-host · Debian GNU/Linux 12 (bookworm)"},
                               {"platform", "desktop"}})
                             .dump());
  EXPECT_EQ(standin().requests().back()["authorization"], nullptr);
  QorState now = home.read_session();
  EXPECT_NE(now.access_token, stored.access_token);
  EXPECT_NE(now.refresh_token, stored.refresh_token);
  // With the two new tokens put back to their old values the session must equal the stored one.
  // That shows in one comparison that the reply's false "e2e" and its "X" key were ignored.
  QorState rest = now;
  rest.access_token = stored.access_token;
  rest.refresh_token = stored.refresh_token;
  EXPECT_EQ(rest, stored);
  EXPECT_EQ(bridge->engine().state(), now);
  // The sign-in uses the stored proof, not the password, so it cannot open the data key.
  EXPECT_FALSE(bridge->engine().status().unlocked);
}

TEST_F(StartupLoginTest, SendsNothingWithoutAStoredSignIn) {
  // An account without an access token counts as signed out, just like an entirely blank session.
  QorState no_token = stored;
  no_token.access_token.clear();
  for (const QorState& s : {no_token, QorState{}}) {
    start(s);
    const int before = logins();
    startup_login_task(state);
    EXPECT_EQ(logins(), before);
  }
  // Without a bridge the task has to return quietly; reaching the end of the test is the check.
  state.bridge = nullptr;
  startup_login_task(state);
}

TEST_F(StartupLoginTest, AnEmptyDeviceIdIsSentEmpty) {
  // A missing device id is neither invented nor left out of the request.
  stored.device_id.clear();
  start(stored);
  startup_login_task(state);
  EXPECT_EQ(Json::parse(std::string(standin().requests().back()["body"]))["device_id"], "");
}

TEST_F(StartupLoginTest, AFailedSignInLeavesSessionAndFileAlone) {
  const struct {
    const char* name;
    Json fault;
  } cases[] = {
      {"refused", {{"status", 401}, {"body", R"({"error":{"code":"INVALID_CREDENTIALS","message":"no"}})"}}},
      {"unreadable", {{"mutate", {{"float", "expires_in"}}}}},
      {"stalled", {{"stall", true}}},
  };
  for (const auto& c : cases) {
    home.write_session(stored);
    start(stored);
    // The raw text is kept, so even a rewrite with the same meaning but another layout would be
    // noticed.
    const std::string file = home.session_text();
    Json fault = c.fault;
    fault["route"] = "POST /auth/login";
    standin().fault(fault);
    if (std::string(c.name) == "stalled") {
      // A stalled service ends with the call's deadline; the test's is short.
      EngineOptions quick = test::test_engine_options();
      // A stalled reply never sends its head, so this is the limit that ends the call, after 200
      // ms.
      quick.http.limits.head = std::chrono::milliseconds(200);
      bridge = std::make_unique<QorBridge>(app, std::make_unique<QorEngine>(home.session_file(), quick),
                                           HostCallbacks{});
      state.bridge = bridge.get();
    }
    startup_login_task(state);
    EXPECT_EQ(bridge->engine().state(), stored) << c.name;
    EXPECT_EQ(home.session_text(), file) << c.name;
  }
}

// The reply arrives after the user signed out: its tokens are not written
// into the signed-out session.
TEST_F(StartupLoginTest, ARepliesTokensAreDroppedWhenTheSessionEndedMeanwhile) {
  start(stored);
  // Holds the login's reply so that the session can end while the request is under way.
  standin().fault({{"route", "POST /auth/login"}, {"hold", "login"}});
  const int before = logins();
  auto task = std::async(std::launch::async, [&] { startup_login_task(state); });
  while (logins() == before) std::this_thread::yield();
  // Runs while the login is still waiting, so the task must not hold the session during the call;
  // otherwise the release below would not be reached.
  bridge->engine().update([&](Session& s) {
    s.state = QorState{};
    s.state.server_url = stored.server_url;
  });
  standin().release("login");
  // Waits for the task to finish, so the checks see what it did with the late reply.
  task.get();
  EXPECT_EQ(bridge->engine().state().access_token, "");
  EXPECT_EQ(home.read_session().email, "");
}

}  // namespace
}  // namespace kv::qor
