// The account calls against the real stand-in of the service on loopback.
#include "src/qor/client/account_calls.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/net/http_client.hpp"
#include "tests/standins/qor_standin.hpp"

namespace kv::qor {
namespace {

using test::QorStandin;

class AccountCallsTest : public test::StandinSuite {
 protected:
  void SetUp() override { standin().reset(); }

  // The base always ends in a slash, so the paths checked below also show that it is dropped
  // before joining. Tests of deadlines and cancelling pass their own options.
  ApiClient client(http::ClientOptions options = account_http_options()) const {
    return ApiClient(standin().base_url() + "/", std::make_shared<const http::Client>(options));
  }
  // A verified account with everything a sign-in reply needs.
  static void put_account(bool e2e = true, Json wrapped = "W") {
    standin().put_account({{"email", "ada@example.test"},
                           {"auth_key", "proof"},
                           {"salt1", "00112233445566778899aabbccddeeff"},
                           {"salt2", "ffeeddccbbaa99887766554433221100"},
                           {"wrapped_dek_kek", wrapped},
                           {"e2e", e2e}});
  }
  static LoginRequest login_request() { return {"ada@example.test", "proof", "dev-1", "host · Debian", "desktop"}; }
  // Gives the error's text, or "succeeded" when the call returned, so both outcomes can be
  // compared as strings.
  static std::string failure(const std::function<void()>& call) {
    try {
      call();
      return "succeeded";
    } catch (const QorError& e) {
      return e.what();
    }
  }
};

TEST_F(AccountCallsTest, RegisterSendsTheRecordInItsOrderWithNullsAndNoToken) {
  RegisterRequest request{"ada@example.test", "proof", "00", "11", "W", std::nullopt, std::nullopt, false};
  EXPECT_EQ(api_register(client(), request).expires_in, 600);
  Json sent = standin().requests().back();
  EXPECT_EQ(sent["path"], "/auth/register");
  // Compared as raw text: the order of the members is part of the check, and absent optional
  // values must be written as null, not left out.
  EXPECT_EQ(sent["body"],
            R"({"email":"ada@example.test","auth_key":"proof","salt1":"00","salt2":"11",)"
            R"("wrapped_dek_kek":"W","wrapped_dek_recovery":null,"recovery_code":null,"e2e":false})");
  EXPECT_EQ(sent["authorization"], nullptr);
  EXPECT_EQ(sent["content_type"], "application/json");
}

TEST_F(AccountCallsTest, VerifyTakesAny2xxReplyAndRefusesOthers) {
  api_register(client(), {"ada@example.test", "p", "00", "11", "W", std::nullopt, std::nullopt, true});
  std::string code = standin().verification_code("ada@example.test");
  // With a 200 and an empty body even a wrong code passes: the status alone decides and the body
  // is not parsed.
  standin().fault({{"route", "POST /auth/verify-email"}, {"status", 200}, {"body", ""}});
  EXPECT_NO_THROW(api_verify_email(client(), "ada@example.test", "wrong"));
  // The code is sent untrimmed, so one extra blank makes it a wrong code. The refused try does not
  // use it up, as the next call shows.
  EXPECT_EQ(failure([&] { api_verify_email(client(), "ada@example.test", code + " "); }),
            "API 错误 [INVALID_CODE] wrong or expired code");
  EXPECT_NO_THROW(api_verify_email(client(), "ada@example.test", code));
}

TEST_F(AccountCallsTest, SaltsAskForTheEncodedAddress) {
  // The address begins with a blank on purpose. It must arrive as "%20", not be trimmed, and the
  // "+" must become "%2B", since a bare "+" in a query is commonly read as a blank.
  standin().put_account({{"email", " ada+1@example.test"}, {"salt1", "a"}, {"salt2", "b"}});
  SaltsResponse salts = api_salts(client(), " ada+1@example.test");
  EXPECT_EQ(salts.salt1, "a");
  EXPECT_TRUE(salts.e2e);
  EXPECT_EQ(standin().requests().back()["path"], "/auth/salts?email=%20ada%2B1%40example.test");
}

// Every fault of a sign-in reply, and what the call makes of it.
TEST_F(AccountCallsTest, LoginRepliesAreReadStrictly) {
  put_account();
  const struct {
    const char* name;
    Json fault;  // applied to the next login
    const char* outcome;
  } cases[] = {
      {"as sent", nullptr, "ok e2e=1 wrapped=W"},
      {"e2e missing", {{"mutate", {{"drop", "e2e"}}}}, "ok e2e=1 wrapped=W"},
      {"wrapped null", {{"mutate", {{"null", "wrapped_dek_kek"}}}}, "ok e2e=1 wrapped=-"},
      {"wrapped missing", {{"mutate", {{"drop", "wrapped_dek_kek"}}}}, "ok e2e=1 wrapped=-"},
      {"unknown member", {{"mutate", {{"set", {{"plan", {{"tier", 2}}}}}}}}, "ok e2e=1 wrapped=W"},
      {"e2e null", {{"mutate", {{"null", "e2e"}}}}, "网络错误: 响应解析失败: invalid type: null, expected a boolean"},
      {"expires_in 3600.0", {{"mutate", {{"float", "expires_in"}}}},
       "网络错误: 响应解析失败: invalid type: floating point `3600.0`, expected i64"},
      {"duplicate key", {{"mutate", {{"duplicate", "access_token"}}}},
       "网络错误: 响应解析失败: duplicate field `access_token`"},
      {"trailing text", {{"mutate", {{"trailing", " x"}}}}, "网络错误: 响应解析失败: trailing characters"},
      {"missing token", {{"mutate", {{"drop", "refresh_token"}}}},
       "网络错误: 响应解析失败: missing field `refresh_token`"},
      {"empty 200", {{"status", 200}, {"body", ""}}, "网络错误: 响应解析失败: EOF while parsing a value"},
      {"error body", {{"status", 401}, {"body", R"({"error":{"code":"INVALID_CREDENTIALS","message":"no"}})"}},
       "API 错误 [INVALID_CREDENTIALS] no"},
      {"raw 500", {{"status", 500}, {"body", "oops"}}, "API 错误 [500 Internal Server Error] oops"},
  };
  for (const auto& c : cases) {
    if (!c.fault.is_null()) {
      // A copy, because the table is const and the route still has to be added.
      Json fault = c.fault;
      fault["route"] = "POST /auth/login";
      standin().fault(fault);
    }
    std::string outcome;
    try {
      LoginResponse r = api_login(client(), login_request());
      // The result is flattened to one line so that successes and errors share a column in the
      // table; "-" stands for no wrapped key.
      outcome = "ok e2e=" + std::to_string(r.e2e) + " wrapped=" + r.wrapped_dek_kek.value_or("-");
    } catch (const QorError& e) {
      outcome = e.what();
    }
    // Parse failures end with the reader's position, which is not the point.
    EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome) << c.name << ": " << outcome;
  }
}

// Column 36 is the last character of the number: the text up to and including the second colon
// takes 33 characters and "1.5" fills 34 to 36. The bad type is reported although the refresh
// token is missing too, because the reader meets it first.
TEST_F(AccountCallsTest, ALoginReplyNamesWherePositionedFaultsAre) {
  put_account();
  standin().fault({{"route", "POST /auth/login"}, {"status", 200}, {"body", R"({"access_token":"a","expires_in":1.5})"}});
  EXPECT_EQ(failure([&] { api_login(client(), login_request()); }),
            "网络错误: 响应解析失败: invalid type: floating point `1.5`, expected i64 at line 1 column 36");
}

TEST_F(AccountCallsTest, TheRefreshAndUploadRepliesMayBeAnyJsonButJson) {
  // The renewal hands back the parsed JSON without asking for any shape, so an array passes here;
  // checking its members is left to the caller.
  standin().fault({{"route", "POST /auth/refresh"}, {"status", 200}, {"body", "[1, 2]"}});
  EXPECT_EQ(api_refresh(client(), "rt"), Json::parse("[1, 2]"));
  put_account();
  LoginResponse session = api_login(client(), login_request());
  // Unlike the e-mail verification, the key upload does parse its reply, so a 200 with an empty
  // body is a failure.
  standin().fault({{"route", "POST /auth/dek"}, {"status", 200}, {"body", ""}});
  EXPECT_EQ(failure([&] { api_store_data_key(client(), session.access_token, "NEW"); }).rfind("网络错误: 响应解析失败: ", 0), 0u);
  EXPECT_NO_THROW(api_store_data_key(client(), session.access_token, "NEW"));
  Json sent = standin().requests().back();
  EXPECT_EQ(sent["authorization"], "Bearer " + session.access_token);
  EXPECT_EQ(sent["body"], R"({"wrapped_dek_kek":"NEW"})");
  EXPECT_EQ(standin().state()["accounts"]["ada@example.test"]["wrapped_dek_kek"], "NEW");
}

TEST_F(AccountCallsTest, RevokingADeviceSendsItsIdAsOneSegment) {
  put_account();
  LoginRequest odd = login_request();
  odd.device_id = "a/b?c";
  LoginResponse session = api_login(client(), odd);
  EXPECT_NO_THROW(api_revoke_device(client(), session.access_token, "a/b?c"));
  EXPECT_EQ(standin().requests().back()["path"], "/me/devices/a%2Fb%3Fc");
  // Signs in again from another device, since the one the first session belonged to has just been
  // revoked.
  session = api_login(client(), login_request());
  EXPECT_EQ(failure([&] { api_revoke_device(client(), session.access_token, "gone"); }),
            "API 错误 [NOT_FOUND] no such device");
}

TEST_F(AccountCallsTest, ARepliesSizeIsBounded) {
  // One byte above the limit. Blanks alone would also fail to parse, so the text below shows that
  // the size is checked first.
  standin().fault({{"route", "GET /auth/salts"}, {"status", 200}, {"body", std::string(kAccountReplyLimit + 1, ' ')}});
  EXPECT_EQ(failure([&] { api_salts(client(), "a"); }), "网络错误: response body larger than 1 MiB");
}

TEST_F(AccountCallsTest, AStalledServiceMeetsTheDeadline) {
  http::ClientOptions quick = account_http_options();
  quick.limits.head = std::chrono::milliseconds(300);
  standin().fault({{"route", "GET /auth/salts"}, {"stall", true}});
  EXPECT_EQ(failure([&] { api_salts(client(quick), "a"); }),
            "网络错误: operation timed out: no response head within 300 ms");
}

TEST_F(AccountCallsTest, AStalledCallEndsWhenItsRequestsAreCancelled) {
  // The options hold only a pointer to this, so it is declared before the call that uses it and
  // outlives it.
  http::Cancellation exit;
  http::ClientOptions options = account_http_options();
  options.cancellation = &exit;
  standin().fault({{"route", "GET /auth/salts"}, {"stall", true}});
  auto call = std::async(std::launch::async, [&] { return failure([&] { api_salts(client(options), "a"); }); });
  while (standin().count("GET /auth/salts") == 0) std::this_thread::yield();
  exit.cancel();
  // Only the kind of error is fixed here; get() returns once the stalled call has ended.
  EXPECT_EQ(call.get().rfind("网络错误: ", 0), 0u);
  // Once cancelled, nothing more is sent.
  EXPECT_EQ(failure([&] { api_salts(client(options), "a"); }).rfind("网络错误: ", 0), 0u);
  EXPECT_EQ(standin().count("GET /auth/salts"), 1);
}

}  // namespace
}  // namespace kv::qor
