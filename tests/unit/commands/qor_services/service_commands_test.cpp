// The devices and quota commands as the page calls them, routed on the worker
// pool, with an engine whose session names the account-service stand-in.
#include "src/commands/qor_services/service_routes.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "src/commands/qor_account/account_routes.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/client/account_calls.hpp"
#include "tests/support/qor/qor_fixture.hpp"
#include "tests/support/routed_store.hpp"

namespace kv::test {
namespace {

// Puts a local store with routed commands in front of a test account service. Each test calls
// start() or start_signed_in() before its first command, since the bridge exists only from then
// on.
class ServiceCommandsTest : public StandinSuite, public RoutedStore {
 protected:
  // Both sets of commands are bound because the tests read qor_status beside the device and quota
  // commands.
  ServiceCommandsTest() : RoutedStore({bind_qor_account_commands, bind_qor_service_commands}) {}

  void SetUp() override { standin().reset(); }

  // The session is written first because the engine is built on that file. A second call replaces
  // the bridge, so use_bridge() must follow at once to point the commands at the new one.
  void start(const qor::QorState& session) {
    home.write_session(session);
    bridge_ = std::make_unique<qor::QorBridge>(
        app, std::make_unique<qor::QorEngine>(home.session_file(), test_engine_options()), qor::HostCallbacks{});
    use_bridge(*bridge_);
  }
  // Ada signed in on this installation ("dev-1"), locked.
  qor::QorState start_signed_in() {
    ada = put_account(standin(), "ada@example.test", "pw");
    qor::QorState s = signed_in_session(standin(), ada);
    start(s);
    return s;
  }
  // Ada signs in on another computer too.
  void second_device(const std::string& id) const {
    // Logs in through a client of its own, past the engine, so the local session file is not
    // touched.
    qor::ApiClient client(standin().base_url(), std::make_shared<const http::Client>());
    qor::api_login(client, {ada.email, ada.auth_key, id, "laptop · Fedora", "desktop"});
  }
  // Logins made while setting up may be counted too, so tests compare two readings and not the
  // number itself.
  size_t sent() const { return standin().requests().size(); }

  QorHome home;
  FakeApp app;
  StandinAccount ada;

 private:
  // Declared last, so it is destroyed first, before the app and the session home it was built
  // with.
  std::unique_ptr<qor::QorBridge> bridge_;
};

TEST_F(ServiceCommandsTest, TheListShowsThisInstallationBesideASecondDeviceThatCanBeRevoked) {
  start_signed_in();
  second_device("dev-2");
  // The page can tell its own entry only by this id, so it must match the one in the service's
  // list.
  EXPECT_EQ(ok("qor_status")["deviceId"], "dev-1");
  Json list = ok("qor_list_devices");
  ASSERT_EQ(list["devices"].size(), 2u) << list.dump();
  EXPECT_EQ(list["devices"][0]["id"], "dev-1");
  EXPECT_EQ(list["devices"][1]["id"], "dev-2");
  EXPECT_EQ(list["devices"][1]["name"], "laptop · Fedora");
  EXPECT_EQ(list["devices"][1]["platform"], "desktop");

  EXPECT_EQ(ok("qor_revoke_device", {{"deviceId", "dev-2"}}), nullptr);
  list = ok("qor_list_devices");
  ASSERT_EQ(list["devices"].size(), 1u);
  EXPECT_EQ(list["devices"][0]["id"], "dev-1");
  // Revoking an entry that is already gone is an error, and the service's code and message are
  // passed on.
  EXPECT_EQ(error("qor_revoke_device", {{"deviceId", "dev-2"}}), "API 错误 [NOT_FOUND] no such device");
}

// Revoking this installation's own entry is the service's business; the
// local session stays signed in until the user signs out.
TEST_F(ServiceCommandsTest, RevokingTheOwnEntryLeavesTheLocalSessionAlone) {
  const qor::QorState before = start_signed_in();
  EXPECT_EQ(ok("qor_revoke_device", {{"deviceId", "dev-1"}}), nullptr);
  // Read right after the command, before another call could add a request behind it.
  EXPECT_EQ(standin().requests().back()["method"], "DELETE");
  EXPECT_EQ(ok("qor_status")["loggedIn"], true);
  EXPECT_EQ(home.read_session(), before);
}

// The quota needs the access token only, not the unlocked key. Comparing the dumped text fixes the
// key names and their order as well as the numbers.
TEST_F(ServiceCommandsTest, TheQuotaArrivesInThePagesFormWhileTheKeyIsLocked) {
  start_signed_in();
  EXPECT_EQ(ok("qor_status")["unlocked"], false);
  EXPECT_EQ(ok("qor_get_ai_quota").dump(),
            R"({"available":true,"dailyCalls":50,"usedCalls":0,"remainingCalls":50,"dailyTokens":50000,)"
            R"("usedTokens":0,"remainingTokens":50000,"resetAt":"2099-01-01T00:00:00Z"})");
}

TEST_F(ServiceCommandsTest, WithoutAnAccessTokenNothingIsSent) {
  qor::QorState s = start_signed_in();
  // Only the access token goes; the rest of the session stays. That no request is sent also means
  // that no renewal is tried.
  s.access_token.clear();
  start(s);
  // Counted after the setup, so only requests made by the commands below would change it.
  const size_t before = sent();
  EXPECT_EQ(error("qor_list_devices"), "尚未登录");
  EXPECT_EQ(error("qor_revoke_device", {{"deviceId", "dev-1"}}), "尚未登录");
  EXPECT_EQ(error("qor_get_ai_quota"), "尚未登录");
  EXPECT_EQ(sent(), before);
}

TEST_F(ServiceCommandsTest, ADeviceIdThatIsNoTextIsRefusedBeforeAnythingIsSent) {
  start_signed_in();
  const size_t before = sent();
  // A missing id and a number both fail while the arguments are decoded, and the message names the
  // argument.
  EXPECT_NE(error("qor_revoke_device").find("`deviceId`"), std::string::npos);
  EXPECT_NE(error("qor_revoke_device", {{"deviceId", 7}}).find("`deviceId`"), std::string::npos);
  EXPECT_EQ(sent(), before);
}

// Each command renews a refused token once and asks again; only the two
// exact codes count as a refusal.
TEST_F(ServiceCommandsTest, ARefusedTokenIsRenewedOnceForEachCommand) {
  const struct {
    const char* command;
    Json args;
    const char* route;
  } commands[] = {
      {"qor_list_devices", Json::object(), "GET /me/devices"},
      {"qor_get_ai_quota", Json::object(), "GET /ai/quota"},
      {"qor_revoke_device", {{"deviceId", "dev-2"}}, "DELETE /me/devices/{id}"},
  };
  for (const auto& c : commands) {
    // Each round starts over, so the request counts and the expired tokens of one command do not
    // leak into the next.
    standin().reset();
    const qor::QorState before = start_signed_in();
    // Gives the revocation an entry to delete once the token has been renewed.
    second_device("dev-2");
    // Comes after both logins, so the tokens they gave out are expired. The first request is then
    // refused, one renewal follows and the request is repeated: two calls of the route, one
    // refresh, and a new token in the session file.
    standin().expire_access_tokens();
    Reply r = call(c.command, c.args);
    EXPECT_EQ(r.kind, Reply::Kind::Value) << c.command << ": " << r.error;
    EXPECT_EQ(standin().count("POST /auth/refresh"), 1) << c.command;
    EXPECT_EQ(standin().count(c.route), 2) << c.command;
    EXPECT_NE(home.read_session().access_token, before.access_token) << c.command;

    // A refusal in lower case, or a code that merely contains the word, is
    // the service's answer as it stands.
    for (const char* code : {"unauthorized", "UNAUTHORIZED_DEVICE", "invalid_token"}) {
      // The renewal above has already been counted, so the test looks for no increase and not for
      // zero.
      const int refreshes = standin().count("POST /auth/refresh");
      standin().fault({{"route", c.route},
                       {"status", 401},
                       {"body", std::string(R"({"error":{"code":")") + code + R"(","message":"m"}})"}});
      EXPECT_EQ(error(c.command, c.args), std::string("API 错误 [") + code + "] m") << c.command;
      EXPECT_EQ(standin().count("POST /auth/refresh"), refreshes) << c.command << " " << code;
    }
  }
}

// The fault covers two requests, the first and its repeat. The sequence is refusal, renewal,
// refusal, stop: a third request would get past the fault, and the counts show that none is made.
TEST_F(ServiceCommandsTest, ARepeatRefusedAgainEndsWithThatRefusal) {
  start_signed_in();
  standin().fault({{"route", "GET /me/devices"},
                   {"times", 2},
                   {"status", 401},
                   {"body", R"({"error":{"code":"INVALID_TOKEN","message":"again"}})"}});
  EXPECT_EQ(error("qor_list_devices"), "API 错误 [INVALID_TOKEN] again");
  EXPECT_EQ(standin().count("POST /auth/refresh"), 1);
  EXPECT_EQ(standin().count("GET /me/devices"), 2);
}

}  // namespace
}  // namespace kv::test
