/*
 * Checks what qor_status reports, how commands answer when no bridge is set, and the opening of
 * the account page. Status is put together from the session in memory, so a first start needs
 * neither a request nor a session file. Being signed in depends on the access token, and being
 * unlocked on the data key or on end-to-end encryption being off.
 */
#include "src/commands/qor_account/status_commands.hpp"

#include "tests/unit/commands/qor_account/qor_account_fixture.hpp"

namespace kv::test {

namespace {

using StatusTest = QorAccountTest;

TEST_F(StatusTest, AFirstStartIsSignedOutWithItsKeysInOrder) {
  // The second argument keeps start() from writing a file, so one found below would have been made
  // by the status call.
  start(std::nullopt, false);
  EXPECT_EQ(status().dump(),
            R"({"deviceId":"","e2e":false,"email":null,"loggedIn":false,"qorBuild":true,)"
            R"("serverUrl":"https://accounts.kelvarion.invalid","unlocked":true})");
  EXPECT_EQ(standin().requests().size(), 0u);
  EXPECT_FALSE(home.session_file_exists());
}

TEST_F(StatusTest, TellsTheStoredSessionFromMemory) {
  qor::QorState s;
  // The extra slashes must be gone from the address that status reports.
  s.server_url = standin().base_url() + "//";
  s.email = "ada@example.test";
  s.device_id = "dev-1";
  s.auth_key = "proof";
  s.e2e = true;
  start(s);
  // An e-mail without an access token: the address shows, signed out.
  Json st = status();
  EXPECT_EQ(st["email"], "ada@example.test");
  EXPECT_EQ(st["loggedIn"], false);
  EXPECT_EQ(st["unlocked"], false);
  EXPECT_EQ(st["serverUrl"], standin().base_url());
  s.access_token = "at";
  start(s);
  EXPECT_EQ(status()["loggedIn"], true);
  EXPECT_EQ(status()["unlocked"], false);
}

TEST_F(StatusTest, EveryCommandNeedsTheBridge) {
  EXPECT_EQ(error("qor_status"), "command qor_status: `bridge` is not available yet");
  // The password is missing too, yet the bridge is what the message names: it is looked up before
  // the arguments are checked.
  EXPECT_EQ(error("qor_login", {{"email", "a"}}), "command qor_login: `bridge` is not available yet");
}

class FailingOpener : public FakeApp {
 public:
  void open_url(const std::string&) override { throw CommandError("no handler for https"); }
};

TEST_F(StatusTest, OpensTheAccountPageWhateverServerIsSet) {
  start();
  EXPECT_EQ(ok("qor_open_website"), nullptr);
  EXPECT_EQ(bridge_app.opened_urls, std::vector<std::string>{"https://www.kelvarion.invalid/account.html"});

  // Declared before the bridge that is given it, so it is destroyed after that bridge.
  FailingOpener opener;
  qor::QorBridge bridge(opener, std::make_unique<qor::QorEngine>(home.session_file(), test_engine_options()),
                        qor::HostCallbacks{});
  use_bridge(bridge);
  EXPECT_EQ(error("qor_open_website"), "状态错误: 打开官网失败: no handler for https");
}

}  // namespace
}  // namespace kv::test
