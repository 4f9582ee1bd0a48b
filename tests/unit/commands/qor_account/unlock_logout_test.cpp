/*
 * Covers qor_unlock and qor_logout for sessions that are signed in, locked, half cleared or ended
 * midway. Unlocking derives a key from the password and the stored salt and opens the stored
 * wrapped key with it, which needs no request; when none is stored, it makes one and uploads it
 * before keeping it. Signing out tries to remove this device at the service, then clears the
 * session whatever the answer was. Both change memory even when the file can't be saved, and
 * report the failed save as an error.
 */
#include "src/commands/qor_account/logout_command.hpp"
#include "src/commands/qor_account/unlock_command.hpp"

#include <future>
#include <thread>

#include "src/qor/crypto/keys.hpp"
#include "tests/unit/commands/qor_account/qor_account_fixture.hpp"

namespace kv::test {
namespace {

using UnlockTest = QorAccountTest;
using LogoutTest = QorAccountTest;

TEST_F(UnlockTest, ThePasswordOpensTheStoredKeyWithoutARequest) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  start(signed_in_session(standin(), ada));
  // Setting up the account and session may have caused requests of its own, so the final check
  // compares with this count and not with zero.
  const size_t before = standin().requests().size();
  EXPECT_EQ(status()["unlocked"], false);
  EXPECT_EQ(error("qor_unlock", {{"password", "wrong"}}), "加密失败: 解锁失败（密码或恢复码不正确）");
  EXPECT_EQ(status()["unlocked"], false);
  EXPECT_EQ(ok("qor_unlock", {{"password", "pw"}}), nullptr);
  EXPECT_EQ(status()["unlocked"], true);
  EXPECT_EQ(engine().current_data_key(), ada.data_key);
  // Once unlocked, a wrong password leaves the key in place.
  error("qor_unlock", {{"password", "wrong"}});
  EXPECT_EQ(engine().current_data_key(), ada.data_key);
  EXPECT_EQ(ok("qor_unlock", {{"password", "pw"}}), nullptr);
  EXPECT_EQ(standin().requests().size(), before);
}

TEST_F(UnlockTest, NeedsASignedInSession) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  qor::QorState s = signed_in_session(standin(), ada);
  // Salt and wrapped key are still there and the password would open them; the missing token alone
  // makes the unlock refuse.
  s.access_token.clear();
  start(s);
  EXPECT_EQ(error("qor_unlock", {{"password", "pw"}}), "状态错误: 尚未登录");
  // With end-to-end encryption off a signed-in session unlocks without effect, so the same refusal
  // here shows that the sign-in is checked first.
  s.e2e = false;
  start(s);
  EXPECT_EQ(error("qor_unlock", {{"password", "pw"}}), "状态错误: 尚未登录");
}

TEST_F(UnlockTest, AnAccountWithoutEndToEndHasNothingToUnlock) {
  auto ada = put_account(standin(), "ada@example.test", "pw", false);
  qor::QorState s = signed_in_session(standin(), ada);
  start(s);
  // The file is removed so that a save would show up as a new one. The empty password is accepted
  // because it is never needed.
  std::filesystem::remove(home.session_file());
  EXPECT_EQ(ok("qor_unlock", {{"password", ""}}), nullptr);
  EXPECT_FALSE(home.session_file_exists());
}

TEST_F(UnlockTest, WithoutAStoredKeyOneIsMadeAndHandedOverOnce) {
  auto ada = put_account(standin(), "ada@example.test", "pw", true, false);
  start(signed_in_session(standin(), ada));
  // The first upload is refused; nothing is kept and the next unlock makes
  // another key.
  standin().fault({{"route", "POST /auth/dek"}, {"status", 500}, {"body", ""}});
  EXPECT_EQ(error("qor_unlock", {{"password", "pw"}}), "API 错误 [500 Internal Server Error] ");
  EXPECT_EQ(status()["unlocked"], false);
  EXPECT_EQ(home.read_session().wrapped_dek_kek, "");
  // An expired token on the way: one refresh, one repeat.
  standin().expire_access_tokens();
  EXPECT_EQ(ok("qor_unlock", {{"password", "pw"}}), nullptr);
  Json uploads = sent("/auth/dek");
  // The three uploads are the one refused with 500, the one sent with the expired token, and its
  // repeat after the refresh. The 500 itself is not retried.
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(standin().count("POST /auth/refresh"), 1);
  // The last upload is the accepted one, so the file, the service and the key in memory must all
  // agree with it.
  const std::string wrapped = Json::parse(std::string(uploads[2]["body"]))["wrapped_dek_kek"];
  EXPECT_NE(wrapped, Json::parse(std::string(uploads[0]["body"]))["wrapped_dek_kek"]);
  EXPECT_EQ(home.read_session().wrapped_dek_kek, wrapped);
  EXPECT_EQ(standin().state()["accounts"]["ada@example.test"]["wrapped_dek_kek"], wrapped);
  EXPECT_EQ(qor::unwrap_data_key(wrapped, qor::derive_key("pw", ada.salt1)), engine().current_data_key());
}

TEST_F(UnlockTest, AStoredSaltThatIsNotHexFailsBeforeAnyRequest) {
  auto ada = put_account(standin(), "ada@example.test", "pw", true, false);
  qor::QorState s = signed_in_session(standin(), ada);
  // Three characters can't form whole bytes, so the odd length is reported before the letters are
  // looked at. An even-length salt such as "zz" fails on its first character instead.
  s.salt1 = "xyz";
  start(s);
  EXPECT_EQ(error("qor_unlock", {{"password", "pw"}}), "加密失败: 盐格式不合法: Odd number of digits");
  // The account has no wrapped key, so an upload would have been due; the salt has to be decoded
  // first to wrap the new key.
  EXPECT_EQ(sent("/auth/dek").size(), 0u);
}

TEST_F(UnlockTest, AFailedSaveStillUnlocksInMemory) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  start(signed_in_session(standin(), ada));
  break_saving();
  std::string e = error("qor_unlock", {{"password", "pw"}});
  EXPECT_EQ(e.rfind("状态文件读写失败: ", 0), 0u) << e;
  EXPECT_EQ(status()["unlocked"], true);
}

// A sign-out while the new key was on its way to the service: the key is
// not put into the signed-out session.
TEST_F(UnlockTest, AKeyIsNeverKeptForASessionThatEndedMeanwhile) {
  auto ada = put_account(standin(), "ada@example.test", "pw", true, false);
  start(signed_in_session(standin(), ada));
  // Holding the reply keeps the unlock waiting in the middle of its upload until release() is
  // called.
  standin().fault({{"route", "POST /auth/dek"}, {"hold", "dek"}});
  // The launch policy matters: a deferred call would not start before get(), and the wait below
  // for its upload would never end.
  auto unlock = std::async(std::launch::async, [&] { return error("qor_unlock", {{"password", "pw"}}); });
  while (standin().count("POST /auth/dek") == 0) std::this_thread::yield();
  // Runs once the upload has reached the service and before its reply is released, so the session
  // changes between the unlock's start and its attempt to keep the key. Changing the state
  // directly sends no request of its own.
  engine().update([&](qor::Session& s) {
    s.state = qor::QorState{};
    s.state.server_url = standin().base_url();
  });
  standin().release("dek");
  EXPECT_EQ(unlock.get(), "状态错误: 会话已变更，请重试");
  EXPECT_THROW(engine().current_data_key(), qor::QorError);
  EXPECT_EQ(home.read_session().wrapped_dek_kek, "");
}

TEST_F(LogoutTest, RevokesThisDeviceAndKeepsOnlyTheServer) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  start(signed_in_session(standin(), ada, "dev-7"));
  // Puts a data key into memory, so that the last check shows it was dropped by the sign-out.
  ok("qor_unlock", {{"password", "pw"}});
  EXPECT_EQ(ok("qor_logout"), nullptr);
  Json revoke = sent("/me/devices/dev-7");
  ASSERT_EQ(revoke.size(), 1u);
  EXPECT_EQ(revoke[0]["method"], "DELETE");
  EXPECT_EQ(revoke[0]["authorization"].get<std::string>().rfind("Bearer at-", 0), 0u);
  EXPECT_EQ(standin().state()["devices"]["ada@example.test"].size(), 0u);
  // A blank state with just the server address. Comparing the whole state proves that e-mail,
  // tokens, salts, keys and device id are all gone from the file.
  qor::QorState cleared;
  cleared.server_url = standin().base_url();
  EXPECT_EQ(home.read_session(), cleared);
  EXPECT_EQ(engine().client().base_url(), standin().base_url());
  Json st = status();
  EXPECT_EQ(st["loggedIn"], false);
  EXPECT_EQ(st["email"], nullptr);
  EXPECT_EQ(st["deviceId"], "");
  EXPECT_THROW(engine().current_data_key(), qor::QorError);
}

TEST_F(LogoutTest, SignsOutWhateverTheServiceSays) {
  // The last case refuses two requests, so the repeat made after the token refresh fails as well
  // and the sign-out has to go on without a success.
  const struct {
    const char* name;
    Json fault;
  } cases[] = {
      {"server error", {{"status", 500}, {"body", ""}}},
      {"not found", {{"status", 404}, {"body", R"({"error":{"code":"NOT_FOUND","message":"no"}})"}}},
      {"refused twice", {{"times", 2}, {"status", 401}, {"body", R"({"error":{"code":"UNAUTHORIZED","message":"x"}})"}}},
  };
  auto ada = put_account(standin(), "ada@example.test", "pw");
  for (const auto& c : cases) {
    start(signed_in_session(standin(), ada));
    Json fault = c.fault;
    fault["route"] = "DELETE /me/devices/{id}";
    standin().fault(fault);
    EXPECT_EQ(ok("qor_logout"), nullptr) << c.name;
    EXPECT_EQ(status()["loggedIn"], false) << c.name;
    EXPECT_EQ(home.read_session().email, "") << c.name;
  }
  // The refused token led to one refresh and one repeated removal.
  EXPECT_EQ(standin().count("POST /auth/refresh"), 1);
  // One removal for the 500, one for the 404, and two for the 401 case: the first try and its
  // repeat.
  EXPECT_EQ(standin().count("DELETE /me/devices/{id}"), 4);
}

TEST_F(LogoutTest, WithoutATokenOrDeviceIdNothingIsSent) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  // The empty device id leaves nothing to name in the removal path, although the token is still
  // there.
  qor::QorState no_device = signed_in_session(standin(), ada, "");
  qor::QorState no_token = signed_in_session(standin(), ada);
  no_token.access_token.clear();
  for (const qor::QorState& s : {no_device, no_token, qor::QorState{}}) {
    start(s);
    EXPECT_EQ(ok("qor_logout"), nullptr);
    EXPECT_EQ(home.read_session().email, "");
  }
  EXPECT_EQ(standin().count("DELETE /me/devices/{id}"), 0);
  // Not signed in at all: the file is rewritten with the server alone.
  EXPECT_EQ(home.read_session(), qor::QorState{});
}

TEST_F(LogoutTest, AFailedSaveStillSignsOutInMemory) {
  auto ada = put_account(standin(), "ada@example.test", "pw");
  start(signed_in_session(standin(), ada));
  break_saving();
  std::string e = error("qor_logout");
  EXPECT_EQ(e.rfind("状态文件读写失败: ", 0), 0u) << e;
  // The error concerns the file alone; in memory the session has ended and is not brought back.
  EXPECT_EQ(status()["loggedIn"], false);
}

}  // namespace
}  // namespace kv::test
