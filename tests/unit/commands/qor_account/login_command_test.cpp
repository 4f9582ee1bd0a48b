#include "src/commands/qor_account/login_command.hpp"

#include "src/qor/crypto/keys.hpp"
#include "tests/unit/commands/qor_account/qor_account_fixture.hpp"

namespace kv::test {
namespace {

using LoginTest = QorAccountTest;

Json login_args(const std::string& email, const std::string& password) {
  return {{"email", email}, {"password", password}};
}

TEST_F(LoginTest, OpensTheServicesWrappedKeyAndStoresTheWholeSession) {
  auto account = put_account(standin(), "ada@example.test", "correct horse");
  start();
  // The address is typed with capitals, while the account exists in lower case; the requests below
  // show that the command lower-cases it before asking for the salts.
  EXPECT_EQ(ok("qor_login", login_args("ADA@example.test", "correct horse")), nullptr);
  EXPECT_EQ(sent("/auth/salts")[0]["path"], "/auth/salts?email=ada%40example.test");
  Json login = Json::parse(std::string(sent("/auth/login")[0]["body"]));
  EXPECT_EQ(login["email"], "ada@example.test");
  // The proof depends on the password and both salts, which is why the salt request has to come
  // before the sign-in.
  EXPECT_EQ(login["auth_key"], account.auth_key);
  EXPECT_EQ(login["device_id"], engine().device_id());
  EXPECT_EQ(login["device_name"], "test-host · Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(login["platform"], "desktop");
  EXPECT_EQ(sent("/auth/login")[0]["authorization"], nullptr);
  // The sign-in reply already carried a wrapped key, so making and uploading another would replace
  // the one that older data was encrypted with.
  EXPECT_EQ(sent("/auth/dek").size(), 0u);

  Json st = status();
  EXPECT_EQ(st["loggedIn"], true);
  EXPECT_EQ(st["unlocked"], true);
  EXPECT_EQ(engine().current_data_key(), account.data_key);
  qor::QorState stored = home.read_session();
  EXPECT_EQ(stored, engine().state());
  EXPECT_EQ(stored.wrapped_dek_kek, account.wrapped_dek_kek);
  EXPECT_EQ(stored.salt1, account.salt1);
  // No secret in clear in the file.
  const std::string text = home.session_text();
  // Searching for an empty string would return 0 instead of npos, so this loop also fails if one
  // of the three values was never stored.
  for (const std::string& secret : {stored.access_token, stored.refresh_token, stored.auth_key})
    EXPECT_EQ(text.find(secret), std::string::npos);
}

TEST_F(LoginTest, MakesAndHandsOverAKeyWhenTheServiceHoldsNone) {
  for (const char* wrapped : {"absent", "null", "empty"}) {
    // Without the reset, uploads of earlier passes would still be listed and the count of exactly
    // one would fail.
    standin().reset();
    auto account = put_account(standin(), "ada@example.test", "pw", true, false);
    if (std::string(wrapped) == "absent")
      standin().fault({{"route", "POST /auth/login"}, {"mutate", {{"drop", "wrapped_dek_kek"}}}});
    if (std::string(wrapped) == "empty")
      standin().fault({{"route", "POST /auth/login"}, {"mutate", {{"set", {{"wrapped_dek_kek", ""}}}}}});
    start();
    ok("qor_login", login_args("ada@example.test", "pw"));
    Json upload = sent("/auth/dek");
    ASSERT_EQ(upload.size(), 1u) << wrapped;
    const std::string new_wrapped = Json::parse(std::string(upload[0]["body"]))["wrapped_dek_kek"];
    EXPECT_EQ(upload[0]["authorization"], "Bearer " + engine().state().access_token) << wrapped;
    EXPECT_EQ(home.read_session().wrapped_dek_kek, new_wrapped) << wrapped;
    // Opening the uploaded form with the password's key must give the key in memory; otherwise
    // another device could not read what this one encrypts.
    EXPECT_EQ(qor::unwrap_data_key(new_wrapped, qor::derive_key("pw", account.salt1)), engine().current_data_key());
  }
}

TEST_F(LoginTest, WithoutEndToEndNothingIsOpenedAndAKeyHeldBeforeIsGone) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  start();
  ok("qor_login", login_args("ada@example.test", "pw"));
  // Eve's account has end-to-end encryption off but does hold a wrapped key, which is stored and
  // yet not opened.
  auto eve = put_account(standin(), "eve@example.test", "pw2", false, true);
  ok("qor_login", login_args("eve@example.test", "pw2"));
  EXPECT_EQ(home.read_session().wrapped_dek_kek, eve.wrapped_dek_kek);
  EXPECT_EQ(home.read_session().e2e, false);
  EXPECT_THROW(engine().current_data_key(), qor::QorError);
  // Unlocked is reported although there is no data key: with end-to-end encryption off there is
  // nothing to unlock.
  EXPECT_EQ(status()["unlocked"], true);
}

// Every failure leaves the previous session, locked or not, exactly as it was.
TEST_F(LoginTest, AFailedSignInChangesNothing) {
  const struct {
    const char* name;
    const char* route;
    Json fault;
    const char* error;  // the start of it
  } cases[] = {
      {"wrong password", "POST /auth/login", nullptr, "API 错误 [INVALID_CREDENTIALS] wrong e-mail or password"},
      {"e2e null", "POST /auth/login", {{"mutate", {{"null", "e2e"}}}},
       "网络错误: 响应解析失败: invalid type: null, expected a boolean"},
      {"expires_in 3600.0", "POST /auth/login", {{"mutate", {{"float", "expires_in"}}}},
       "网络错误: 响应解析失败: invalid type: floating point `3600.0`, expected i64"},
      {"unknown account", "GET /auth/salts", {{"status", 404}, {"body", R"({"error":{"code":"NOT_FOUND","message":"no"}})"}},
       "API 错误 [NOT_FOUND] no"},
      {"salt not hex", "GET /auth/salts", {{"mutate", {{"set", {{"salt1", "zz"}}}}}},
       "加密失败: 盐格式不合法: Invalid character 'z' at position 0"},
      {"upload refused", "POST /auth/dek", {{"status", 500}, {"body", ""}}, "API 错误 [500 Internal Server Error] "},
      {"upload empty 2xx", "POST /auth/dek", {{"status", 200}, {"body", ""}}, "网络错误: 响应解析失败: "},
      {"wrapped key altered", "POST /auth/login", {{"mutate", {{"set", {{"wrapped_dek_kek", std::string(80, 'A')}}}}}},
       "加密失败: 解锁失败（密码或恢复码不正确）"},
  };
  auto ada = put_account(standin(), "ada@example.test", "pw");
  const qor::QorState before = signed_in_session(standin(), ada);
  // Eve's account holds no wrapped key, so her login goes on to upload a new one; the two upload
  // cases would otherwise never reach their route.
  put_account(standin(), "eve@example.test", "eve-pw", true, false);
  for (const auto& c : cases) {
    start(before);
    // A restarted engine has no data key. Unlocking puts Ada's in memory, so the check below can
    // tell a key that was kept from one that was dropped.
    ok("qor_unlock", {{"password", "pw"}});
    const std::string file = home.session_text();
    if (!c.fault.is_null()) {
      Json fault = c.fault;
      fault["route"] = c.route;
      standin().fault(fault);
    }
    const int logins = standin().count("POST /auth/login");
    std::string password = std::string(c.name) == "wrong password" ? "nope" : "eve-pw";
    std::string e = error("qor_login", login_args("eve@example.test", password));
    EXPECT_EQ(e.substr(0, std::string(c.error).size()), c.error) << c.name << ": " << e;
    EXPECT_EQ(engine().state(), before) << c.name;
    EXPECT_EQ(engine().current_data_key(), ada.data_key) << c.name;
    EXPECT_EQ(home.session_text(), file) << c.name;
    if (std::string(c.name) == "salt not hex") {
      // The salt is decoded before the proof can be computed, so a bad one stops the login ahead
      // of the sign-in request.
      EXPECT_EQ(standin().count("POST /auth/login"), logins);
    }
  }
}

TEST_F(LoginTest, AFailedSaveKeepsTheNewSessionInMemoryOnly) {
  put_account(standin(), "ada@example.test", "pw");
  start();
  // Comes after start(), which writes the session file into the folder that is replaced here.
  break_saving();
  std::string e = error("qor_login", login_args("ada@example.test", "pw"));
  EXPECT_EQ(e.rfind("状态文件读写失败: ", 0), 0u) << e;
  EXPECT_EQ(status()["loggedIn"], true);
  EXPECT_EQ(status()["unlocked"], true);
}

TEST_F(LoginTest, TheSessionsDeviceIdIsKeptAndAMissingOneMadeOnce) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  start(signed_in_session(standin(), ada, "kept-id"));
  ok("qor_login", login_args("ada@example.test", "pw"));
  EXPECT_EQ(Json::parse(std::string(sent("/auth/login").back()["body"]))["device_id"], "kept-id");
  EXPECT_EQ(home.read_session().device_id, "kept-id");
  // Signing out clears the stored device id, so the next login has to get a new one, and the file
  // must hold the same id the engine reports.
  ok("qor_logout");
  ok("qor_login", login_args("ada@example.test", "pw"));
  EXPECT_EQ(home.read_session().device_id, engine().device_id());
}

}  // namespace
}  // namespace kv::test
