#include "src/commands/qor_account/register_commands.hpp"

#include "src/qor/crypto/keys.hpp"
#include "tests/unit/commands/qor_account/qor_account_fixture.hpp"

namespace kv::test {
namespace {

using RegisterTest = QorAccountTest;

// The end-to-end flag has no default because it decides which keys are sent; tests that don't
// depend on the password share one.
Json register_args(const std::string& email, bool e2e, const std::string& password = "correct horse") {
  return {{"email", email}, {"password", password}, {"e2e", e2e}};
}

TEST_F(RegisterTest, WithEndToEndTheCodeGoesOnlyToTheUser) {
  start();
  Json reply = ok("qor_register", register_args("Ada@Example.TEST", true));
  ASSERT_TRUE(reply["recoveryCode"].is_string());
  const std::string code = reply["recoveryCode"];
  EXPECT_EQ(code.size(), 23u);
  // Comparing the whole text pins the reply to these two keys in this order, so an extra field
  // would fail here too.
  EXPECT_EQ(reply.dump(), R"({"expiresIn":600,"recoveryCode":")" + code + "\"}");

  Json body = Json::parse(std::string(sent("/auth/register")[0]["body"]));
  EXPECT_EQ(body["recovery_code"], nullptr);
  EXPECT_EQ(body["email"], "ada@example.test");
  EXPECT_EQ(body["e2e"], true);
  // Both wrapped forms open to the same data key: one with the password's
  // key, one with the code's digest.
  const qor::Key32 kek = qor::derive_key("correct horse", std::string(body["salt1"]));
  // The proof is recomputed in two steps: the password and salt1 give the key, and that key signs
  // salt2. The service receives the result and both salts, from which a later login can repeat the
  // calculation.
  EXPECT_EQ(body["auth_key"], qor::hmac_sha256_hex(kek, std::string(body["salt2"])));
  // The digest is taken over the code exactly as the user was shown it, all 23 characters, so
  // nothing may be stripped from it before hashing.
  EXPECT_EQ(qor::unwrap_data_key(std::string(body["wrapped_dek_kek"]), kek),
            qor::unwrap_data_key(std::string(body["wrapped_dek_recovery"]), qor::sha256_bytes(code)));

  // The new account's identity, signed out; nothing signs in by itself.
  qor::QorState stored = home.read_session();
  EXPECT_EQ(stored.email, "ada@example.test");
  EXPECT_EQ(stored.salt1, body["salt1"]);
  EXPECT_EQ(stored.auth_key, body["auth_key"]);
  EXPECT_EQ(stored.wrapped_dek_kek, body["wrapped_dek_kek"]);
  EXPECT_EQ(stored.device_id, engine().device_id());
  // An e-mail with no access token is the state between registering and signing in; status reports
  // it as signed out while still showing the address.
  EXPECT_EQ(stored.access_token, "");
  EXPECT_EQ(stored.server_url, standin().base_url());
  EXPECT_EQ(status()["loggedIn"], false);
  EXPECT_EQ(status()["email"], "ada@example.test");
  // The proof was read back from the file just above, so it is stored, but its plain text must not
  // appear there.
  EXPECT_EQ(home.session_text().find(std::string(body["auth_key"])), std::string::npos);
}

TEST_F(RegisterTest, WithoutEndToEndNoCodeIsMadeButTheWrappedKeyIsSent) {
  start();
  Json reply = ok("qor_register", register_args(" ada@example.test ", false));
  EXPECT_EQ(reply.dump(), R"({"expiresIn":600,"recoveryCode":null})");
  Json body = Json::parse(std::string(sent("/auth/register")[0]["body"]));
  EXPECT_EQ(body["wrapped_dek_recovery"], nullptr);
  EXPECT_EQ(body["recovery_code"], nullptr);
  EXPECT_EQ(body["e2e"], false);
  // The wrapped key keeps its full length although end-to-end encryption is off; just the recovery
  // form is left out, since there is no code to open it with.
  EXPECT_EQ(std::string(body["wrapped_dek_kek"]).size(), 80u);
  // Spaces are the service's business.
  EXPECT_EQ(body["email"], " ada@example.test ");
  EXPECT_EQ(home.read_session().wrapped_dek_kek, body["wrapped_dek_kek"]);
}

TEST_F(RegisterTest, TwoRegistrationsMakeDifferentKeys) {
  start();
  ok("qor_register", register_args("a@example.test", true));
  ok("qor_register", register_args("b@example.test", true));
  Json one = Json::parse(std::string(sent("/auth/register")[0]["body"]));
  Json two = Json::parse(std::string(sent("/auth/register")[1]["body"]));
  // Both registrations use the same default password, so the differing proofs can't come from the
  // input: they show that fresh salts were made for each account.
  for (const char* key : {"salt1", "salt2", "auth_key", "wrapped_dek_kek"}) EXPECT_NE(one[key], two[key]) << key;
}

// Each refusal or unreadable reply leaves the session exactly as it was.
TEST_F(RegisterTest, AFailedRegistrationChangesNothing) {
  // Messages are compared whole, columns included. The normal reply {"expires_in":600} is 18
  // characters long, so a trailing "!" sits at column 19. The repeated key follows 17 characters
  // and a comma and is 12 long, ending at column 30. With the field dropped, {} ends at column 2.
  const struct {
    const char* name;
    Json fault;
    const char* error;
  } cases[] = {
      {"taken", {{"status", 409}, {"body", R"({"error":{"code":"EMAIL_EXISTS","message":"taken"}})"}},
       "API 错误 [EMAIL_EXISTS] taken"},
      {"no expires_in", {{"mutate", {{"drop", "expires_in"}}}},
       "网络错误: 响应解析失败: missing field `expires_in` at line 1 column 2"},
      {"expires_in 600.0", {{"mutate", {{"float", "expires_in"}}}},
       "网络错误: 响应解析失败: invalid type: floating point `600.0`, expected i64 at line 1 column 19"},
      {"trailing text", {{"mutate", {{"trailing", "!"}}}}, "网络错误: 响应解析失败: trailing characters at line 1 column 19"},
      {"repeated key", {{"mutate", {{"duplicate", "expires_in"}}}},
       "网络错误: 响应解析失败: duplicate field `expires_in` at line 1 column 30"},
  };
  auto account = put_account(standin(), "ada@example.test", "pw");
  const qor::QorState before = signed_in_session(standin(), account);
  int n = 0;
  for (const auto& c : cases) {
    // Writes the earlier session again and builds a new engine, so a case can't inherit a change
    // from the one before it.
    start(before);
    // A new address each time: a mutated reply still registered its account.
    const std::string email = "new" + std::to_string(++n) + "@example.test";
    const std::string file = home.session_text();
    Json fault = c.fault;
    fault["route"] = "POST /auth/register";
    standin().fault(fault);
    // Even the "taken" case sends an address that is free; the refusal comes from the fault alone.
    EXPECT_EQ(error("qor_register", register_args(email, true)), c.error) << c.name;
    EXPECT_EQ(engine().state(), before) << c.name;
    EXPECT_EQ(home.session_text(), file) << c.name;
  }
}

TEST_F(RegisterTest, RegisteringWhileSignedInSignsThePreviousAccountOut) {
  auto account = put_account(standin(), "ada@example.test", "pw");
  start(signed_in_session(standin(), account));
  // The session given to start() is signed in but locked. Logging in puts Ada's data key into
  // memory, without which the later check for a dropped key would prove nothing.
  ok("qor_login", {{"email", "ada@example.test"}, {"password", "pw"}});
  EXPECT_EQ(status()["unlocked"], true);
  ok("qor_register", register_args("eve@example.test", true));
  Json st = status();
  EXPECT_EQ(st["loggedIn"], false);
  EXPECT_EQ(st["email"], "eve@example.test");
  // Ada's data key is not kept for Eve.
  EXPECT_EQ(st["unlocked"], false);
  // The old refresh token must leave the file as well, or the previous account could be resumed
  // after a restart.
  EXPECT_EQ(home.read_session().refresh_token, "");
}

TEST_F(RegisterTest, AFailedSaveStillHandsTheCodeToTheUser) {
  start();
  break_saving();
  // Unlike login, unlock and logout, registering does not report the failed save. The account
  // already exists and the request did not carry the code, so an error here would lose the one
  // copy the user can get.
  Json reply = ok("qor_register", register_args("ada@example.test", true));
  EXPECT_TRUE(reply["recoveryCode"].is_string());
  EXPECT_EQ(status()["email"], "ada@example.test");
}

TEST_F(RegisterTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
  start();
  EXPECT_EQ(error("qor_register", {{"email", "a"}, {"password", "p"}}),
            "command qor_register: argument `e2e` is invalid: missing key `e2e`");
  // Two arguments are wrong here, and the message names the password, so checking stops before the
  // end-to-end flag is looked at.
  EXPECT_EQ(error("qor_register", {{"email", "a"}, {"password", 5}, {"e2e", "yes"}}),
            "command qor_register: argument `password` is invalid: invalid type: integer `5`, expected a string");
  EXPECT_EQ(standin().requests().size(), 0u);
}

TEST_F(RegisterTest, VerifySendsTheCodeAsTypedAndTakesAny2xx) {
  start();
  ok("qor_register", register_args("ada@example.test", true));
  const std::string code = standin().verification_code("ada@example.test");
  // The address is lower-cased but the code is not trimmed: the added space reaches the service,
  // which refuses it.
  EXPECT_EQ(error("qor_verify", {{"email", "ADA@example.test"}, {"code", code + " "}}),
            "API 错误 [INVALID_CODE] wrong or expired code");
  Json body = Json::parse(std::string(sent("/auth/verify-email").back()["body"]));
  EXPECT_EQ(body["email"], "ada@example.test");
  EXPECT_EQ(body["code"], code + " ");
  // The faked 204 has no body, so the following call succeeds just because of the status; the
  // command must not try to parse a reply.
  standin().fault({{"route", "POST /auth/verify-email"}, {"status", 204}, {"body", ""}});
  EXPECT_EQ(ok("qor_verify", {{"email", "ada@example.test"}, {"code", "000000"}}), nullptr);
  const std::string file = home.session_text();
  EXPECT_EQ(ok("qor_verify", {{"email", "ada@example.test"}, {"code", code}}), nullptr);
  EXPECT_EQ(home.session_text(), file);
  EXPECT_EQ(standin().state()["accounts"]["ada@example.test"]["verified"], true);
}

TEST_F(RegisterTest, EmailsAreLowerCasedWithTheFullUnicodeMapping) {
  start();
  // Plain ASCII lower-casing would leave the Greek letters as they are, and mapping letter by
  // letter would give σ at the end. Here the first Σ becomes σ and the last, standing before the
  // @, becomes ς.
  ok("qor_register", register_args("ΣΟΦΙΑΣ@Example.test", false));
  Json body = Json::parse(std::string(sent("/auth/register")[0]["body"]));
  // The final sigma rule: the last Σ of a word becomes ς.
  EXPECT_EQ(body["email"], "σοφιας@example.test");
}

}  // namespace
}  // namespace kv::test
