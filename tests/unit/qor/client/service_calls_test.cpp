// The device, quota, AI proxy and exchange calls against the real stand-in of
// the service on loopback, each reply fault a row of its endpoint's table.
#include "src/qor/client/service_calls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "src/net/http_client.hpp"
#include "src/qor/client/account_calls.hpp"
#include "tests/standins/qor_standin.hpp"

namespace kv::qor {
namespace {

using test::QorStandin;

class ServiceCallsTest : public test::StandinSuite {
 protected:
  void SetUp() override {
    // The reset comes before the account is stored, so each test starts from the same single
    // account. Its email and auth_key are the ones that token() logs in with.
    standin().reset();
    standin().put_account({{"email", "ada@example.test"},
                           {"auth_key", "proof"},
                           {"salt1", "00"},
                           {"salt2", "11"},
                           {"wrapped_dek_kek", "W"},
                           {"e2e", true}});
  }

  static ApiClient client() {
    return ApiClient(standin().base_url(), std::make_shared<const http::Client>(account_http_options()));
  }
  // An access token of ada's, with this installation's entry on the list.
  static std::string token() {
    return api_login(client(), {"ada@example.test", "proof", "dev-1", "host · Debian", "desktop"}).access_token;
  }
  // Turns a call into a comparable text: "succeeded", or the full what() of the error with its
  // category in front. Other exception types are not caught and fail the test.
  static std::string outcome(const std::function<void()>& call) {
    try {
      call();
      return "succeeded";
    } catch (const QorError& e) {
      return e.what();
    }
  }
};

// The closing colon and space matter: they tell expect_text to compare just the start, so the
// parser's own explanation may follow.
constexpr char kUnreadable[] = "网络错误: 响应解析失败: ";

// One fault of one endpoint and the start of the text it must give.
struct ReplyFault {
  const char* name;
  Json fault;
  std::string expected;  // the whole text, or its start when it ends in ": "
};

void expect_text(const std::string& got, const std::string& expected, const char* name) {
  // The size test keeps size() - 2 from wrapping round on a short text. A text such as "API 错误
  // [404 Not Found] " ends in a bracket and a space, not a colon, so it is still compared whole.
  if (expected.size() >= 2 && expected.compare(expected.size() - 2, 2, ": ") == 0)
    EXPECT_EQ(got.rfind(expected, 0), 0u) << name << ": " << got;
  else
    EXPECT_EQ(got, expected) << name;
}

// Faults shared by the endpoints that return a record; the caller adds the route. They fix how an
// error text is built: the code in the body goes between the brackets if it is a string, otherwise
// the status and its reason do. A numeric code 7 with status 429 thus gives [429 Too Many
// Requests], yet the message "slow" is kept.
std::vector<ReplyFault> common_faults() {
  return {
      {"status without error body", {{"status", 503}, {"body", ""}}, "API 错误 [503 Service Unavailable] "},
      {"plain-text error", {{"status", 500}, {"body", "down"}}, "API 错误 [500 Internal Server Error] down"},
      {"lower-case code", {{"status", 401}, {"body", R"({"error":{"code":"unauthorized","message":"no"}})"}},
       "API 错误 [unauthorized] no"},
      {"error code of another type", {{"status", 429}, {"body", R"({"error":{"code":7,"message":"slow"}})"}},
       "API 错误 [429 Too Many Requests] slow"},
      {"empty 2xx body", {{"status", 200}, {"body", ""}}, kUnreadable},
      {"not JSON", {{"status", 200}, {"body", "<html>"}}, kUnreadable},
      {"trailing text", {{"mutate", {{"trailing", " x"}}}}, kUnreadable},
  };
}

TEST_F(ServiceCallsTest, DeviceListReplyFaults) {
  // The token is fetched before any fault is set, so the login is not part of what the rows test.
  const std::string t = token();
  std::vector<ReplyFault> rows = common_faults();
  // The entry with a repeated key is given as raw body text because a Json object holds a key once
  // and could not express it. In the other entry rows the extra pair of braces makes the value a
  // list holding one object.
  const std::vector<ReplyFault> own = {
      {"no devices key", {{"mutate", {{"drop", "devices"}}}}, kUnreadable},
      {"devices null", {{"mutate", {{"null", "devices"}}}}, kUnreadable},
      {"devices twice", {{"mutate", {{"duplicate", "devices"}}}}, kUnreadable},
      {"an object, not a list", {{"mutate", {{"set", {{"devices", Json::object()}}}}}}, kUnreadable},
      {"entry without last_seen_at",
       {{"mutate", {{"set", {{"devices", {{{"id", "a"}, {"name", "n"}, {"platform", "p"}, {"created_at", "c"}}}}}}}}},
       kUnreadable},
      {"entry with a null name",
       {{"mutate",
         {{"set",
           {{"devices",
             {{{"id", "a"}, {"name", nullptr}, {"platform", "p"}, {"created_at", "c"}, {"last_seen_at", "l"}}}}}}}}},
       kUnreadable},
      {"entry with a numeric id",
       {{"mutate",
         {{"set",
           {{"devices", {{{"id", 5}, {"name", "n"}, {"platform", "p"}, {"created_at", "c"}, {"last_seen_at", "l"}}}}}}}}},
       kUnreadable},
      {"entry with a key twice",
       {{"status", 200},
        {"body",
         R"({"devices":[{"id":"a","id":"b","name":"n","platform":"p","created_at":"c","last_seen_at":"l"}]})"}},
       kUnreadable},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  for (ReplyFault& row : rows) {
    // The rows come without a route, so it is filled in here, which is why the loop takes them by
    // non-const reference.
    row.fault["route"] = "GET /me/devices";
    standin().fault(row.fault);
    expect_text(outcome([&] { api_list_devices(client(), t); }), row.expected, row.name);
  }
}

TEST_F(ServiceCallsTest, DevicesArePassedOnInTheServicesOrderWithTheirTextsAsSent) {
  const std::string t = token();
  // The reply has an odd id, a name with outer spaces and two unknown keys, "current" and "more".
  // The id and name must come through unchanged and the unknown keys must vanish, while created_at
  // and last_seen_at become createdAt and lastSeenAt.
  standin().fault({{"route", "GET /me/devices"},
                   {"status", 200},
                   {"body", R"({"devices":[{"id":"../a?b","name":" Lab ","platform":"web","created_at":"x",)"
                            R"("last_seen_at":"y","current":true},{"id":"d2","name":"n","platform":"desktop",)"
                            R"("created_at":"c","last_seen_at":"l"}],"more":1})"}});
  EXPECT_EQ(device_list_json(api_list_devices(client(), t)).dump(),
            R"({"devices":[{"createdAt":"x","id":"../a?b","lastSeenAt":"y","name":" Lab ","platform":"web"},)"
            R"({"createdAt":"c","id":"d2","lastSeenAt":"l","name":"n","platform":"desktop"}]})");
  // An empty list is a valid reply and must come out as an empty array, not as null or a missing
  // key.
  standin().fault({{"route", "GET /me/devices"}, {"status", 200}, {"body", R"({"devices":[]})"}});
  EXPECT_EQ(device_list_json(api_list_devices(client(), t)).dump(), R"({"devices":[]})");
}

// An id from a reply is only ever one path segment: it cannot climb to
// another path or add a query.
TEST_F(ServiceCallsTest, ARevokedIdIsSentAsOnePathSegment) {
  const std::string t = token();
  // Slash, question mark, equals sign, hash and space are percent-encoded, and é becomes its two
  // UTF-8 bytes, %C3%A9. Dots, tilde, underscore and hyphen stay as they are, so "../../auth/dek"
  // keeps its dots but loses its separators. An empty id leaves the path ending in a slash.
  const struct {
    std::string id;
    std::string path;
  } rows[] = {
      {"dev-1", "/me/devices/dev-1"},
      {"../../auth/dek", "/me/devices/..%2F..%2Fauth%2Fdek"},
      {"a?b=c#d", "/me/devices/a%3Fb%3Dc%23d"},
      {"é ~_.", "/me/devices/%C3%A9%20~_."},
      {"", "/me/devices/"},
  };
  for (const auto& row : rows) {
    // The outcome is dropped on purpose: what counts is the path that was sent, and an error for
    // an id the service does not know must not end the loop.
    outcome([&] { api_revoke_device(client(), t, row.id); });
    EXPECT_EQ(standin().requests().back()["path"], row.path) << row.id;
  }
}

TEST_F(ServiceCallsTest, RevokeReplyFaults) {
  const std::string t = token();
  // The shared faults are not used here because a successful revoke does not depend on its body:
  // an empty or unreadable 200 counts as success, where the record-reading calls would report a
  // parse failure.
  const ReplyFault rows[] = {
      {"204 whatever the body", {{"status", 204}, {"body", ""}}, "succeeded"},
      {"200 with a body that is no JSON", {{"status", 200}, {"body", "junk"}}, "succeeded"},
      {"404 without error body", {{"status", 404}, {"body", ""}}, "API 错误 [404 Not Found] "},
      {"lower-case code", {{"status", 401}, {"body", R"({"error":{"code":"invalid_token","message":"m"}})"}},
       "API 错误 [invalid_token] m"},
  };
  // The table is const, so the loop works on a copy of each row to which it can add the route.
  for (ReplyFault row : rows) {
    row.fault["route"] = "DELETE /me/devices/{id}";
    standin().fault(row.fault);
    expect_text(outcome([&] { api_revoke_device(client(), t, "dev-1"); }), row.expected, row.name);
  }
}

TEST_F(ServiceCallsTest, QuotaReplyFaults) {
  const std::string t = token();
  std::vector<ReplyFault> rows = common_faults();
  // Counts must be written as integers: 2.0 is refused although its value is whole.
  // 9223372036854775808 is one more than the largest signed 64-bit value, so it must fail rather
  // than wrap. This reply uses camelCase keys, unlike the device list, and the snake_case
  // spellings count as missing.
  const std::vector<ReplyFault> own = {
      {"no resetAt", {{"mutate", {{"drop", "resetAt"}}}}, kUnreadable},
      {"resetAt null", {{"mutate", {{"null", "resetAt"}}}}, kUnreadable},
      {"usedCalls 2.0", {{"mutate", {{"float", "usedCalls"}}}}, kUnreadable},
      {"count past 64 bits", {{"mutate", {{"set", {{"dailyCalls", 9223372036854775808ull}}}}}}, kUnreadable},
      {"available as a string", {{"mutate", {{"set", {{"available", "true"}}}}}}, kUnreadable},
      {"count as a string", {{"mutate", {{"set", {{"dailyTokens", "5"}}}}}}, kUnreadable},
      {"usedCalls twice", {{"mutate", {{"duplicate", "usedCalls"}}}}, kUnreadable},
      {"snake_case keys",
       {{"status", 200},
        {"body", R"({"available":true,"daily_calls":1,"used_calls":0,"remaining_calls":1,"daily_tokens":1,)"
                 R"("used_tokens":0,"remaining_tokens":1,"reset_at":"r"})"}},
       kUnreadable},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  for (ReplyFault& row : rows) {
    row.fault["route"] = "GET /ai/quota";
    standin().fault(row.fault);
    expect_text(outcome([&] { api_ai_quota(client(), t); }), row.expected, row.name);
  }
}

TEST_F(ServiceCallsTest, TheQuotaGoesOnUntouchedInItsOrder) {
  const std::string t = token();
  // The values contradict each other on purpose: 3 calls used of 2 allowed, and -1 remaining. The
  // client must neither clamp nor recompute them. The largest signed 64-bit count must also
  // survive without being rounded through a double.
  standin().fault({{"route", "GET /ai/quota"},
                   {"status", 200},
                   {"body", R"({"resetAt":"soon","remainingTokens":-1,"usedTokens":9223372036854775807,)"
                            R"("dailyTokens":0,"remainingCalls":-1,"usedCalls":3,"dailyCalls":2,)"
                            R"("available":false,"extra":{"x":1}})"}});
  // The reply lists its keys in the reverse of this order, so the output order comes from the
  // record and not from the reply. The unknown "extra" is dropped.
  EXPECT_EQ(to_json(api_ai_quota(client(), t)).dump(),
            R"({"available":false,"dailyCalls":2,"usedCalls":3,"remainingCalls":-1,"dailyTokens":0,)"
            R"("usedTokens":9223372036854775807,"remainingTokens":-1,"resetAt":"soon"})");
  EXPECT_EQ(standin().requests().back()["authorization"], "Bearer " + t);
}

TEST_F(ServiceCallsTest, AiProxyReplyFaults) {
  const std::string t = token();
  std::vector<ReplyFault> rows = common_faults();
  // Content has no default: null, absent, repeated and non-string values are all refused. The last
  // row shows that a quota error keeps the service's own code in the text, so a caller can tell it
  // from a plain 429.
  const std::vector<ReplyFault> own = {
      {"content null", {{"mutate", {{"null", "content"}}}}, kUnreadable},
      {"no content", {{"mutate", {{"drop", "content"}}}}, kUnreadable},
      {"content twice", {{"mutate", {{"duplicate", "content"}}}}, kUnreadable},
      {"content a number", {{"mutate", {{"set", {{"content", 1}}}}}}, kUnreadable},
      {"quota used up", {{"status", 429}, {"body", R"({"error":{"code":"AI_QUOTA_EXCEEDED","message":"m"}})"}},
       "API 错误 [AI_QUOTA_EXCEEDED] m"},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  for (ReplyFault& row : rows) {
    row.fault["route"] = "POST /ai/proxy";
    standin().fault(row.fault);
    expect_text(outcome([&] { ai_proxy_call(client(), t, "s", "u", 0.7); }), row.expected, row.name);
  }
}

TEST_F(ServiceCallsTest, TheAiProxySendsItsTextsUnchangedAndReturnsTheContentAsIs) {
  const std::string t = token();
  standin().control("POST", "/_standin/ai-answer", {{"content", "  answer\n"}});
  // The outer spaces and the line break of the answer must survive, as must those of the system
  // text; an empty user text is sent as an empty string and not left out.
  EXPECT_EQ(ai_proxy_call(client(), t, " sys\n", "", 0.7), "  answer\n");
  Json sent = standin().requests().back();
  EXPECT_EQ(sent["path"], "/ai/proxy");
  // Comparing the body as text rather than as parsed JSON also fixes the key order and the short
  // form 0.7 of the temperature.
  EXPECT_EQ(sent["body"], R"({"system":" sys\n","user":"","temperature":0.7})");
  EXPECT_EQ(sent["authorization"], "Bearer " + t);

  // JSON has no way to write NaN or infinity, so such a temperature goes out as null and the call
  // still succeeds.
  ai_proxy_call(client(), t, "s", "u", std::nan(""));
  EXPECT_EQ(standin().requests().back()["body"], R"({"system":"s","user":"u","temperature":null})");
  ai_proxy_call(client(), t, "s", "u", std::numeric_limits<double>::infinity());
  EXPECT_EQ(standin().requests().back()["body"], R"({"system":"s","user":"u","temperature":null})");

  // An empty content is a valid answer and is returned as such, in contrast to a null or missing
  // one.
  standin().control("POST", "/_standin/ai-answer", {{"content", ""}});
  EXPECT_EQ(ai_proxy_call(client(), t, "s", "u", 1.0), "");
}

// The official AI has a bound of its own, longer than the account calls'
// 30 s and covering the whole exchange; a service that never answers ends
// as a network error at that bound.
TEST_F(ServiceCallsTest, TheAiProxyEndsAtItsBound) {
  const std::string t = token();
  standin().fault({{"route", "POST /ai/proxy"}, {"stall", true}});
  // The bound is passed as an argument, so the test waits 300 ms instead of the default. The error
  // text must name the bound that was in force.
  const std::string text = outcome([&] { ai_proxy_call(client(), t, "s", "u", 0.7, std::chrono::milliseconds(300)); });
  EXPECT_EQ(text.rfind("网络错误: ", 0), 0u) << text;
  EXPECT_NE(text.find("300 ms"), std::string::npos) << text;
}

TEST_F(ServiceCallsTest, ExchangeReplyFaults) {
  std::vector<ReplyFault> rows = common_faults();
  // A null e2e is refused here although a missing one is accepted in the next test. The last row
  // has no fault at all, which leaves its Json null and makes the loop below treat it differently.
  const std::vector<ReplyFault> own = {
      {"e2e null", {{"mutate", {{"null", "e2e"}}}}, kUnreadable},
      {"expires_in 3600.5", {{"mutate", {{"set", {{"expires_in", 3600.5}}}}}}, kUnreadable},
      {"no access_token", {{"mutate", {{"drop", "access_token"}}}}, kUnreadable},
      {"email twice", {{"mutate", {{"duplicate", "email"}}}}, kUnreadable},
      {"salt1 a number", {{"mutate", {{"set", {{"salt1", 1}}}}}}, kUnreadable},
      {"used token", {}, "API 错误 [INVALID_TRANSFER_TOKEN] transfer token unknown or used"},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  for (ReplyFault& row : rows) {
    // An exchange uses up its transfer token, so each row needs a new one; with a shared token, a
    // later row could fail for being used instead of for its own fault.
    const std::string tt = standin().control("POST", "/_standin/transfer-token", {{"email", "ada@example.test"}})["token"];
    // For the row without a fault, this first exchange spends the token, so the checked call below
    // is the second use. It runs outside outcome(), so a failure here is not mistaken for the
    // expected one.
    if (row.fault.is_null()) api_exchange(client(), {tt, "dev-1", "n"});
    else {
      row.fault["route"] = "POST /auth/exchange";
      standin().fault(row.fault);
    }
    expect_text(outcome([&] { api_exchange(client(), {tt, "dev-1", "n"}); }), row.expected, row.name);
  }
}

TEST_F(ServiceCallsTest, TheExchangeSendsNoTokenAndReadsItsOptionalKeys) {
  const std::string tt = standin().control("POST", "/_standin/transfer-token", {{"email", "ada@example.test"}})["token"];
  ExchangeResponse r = api_exchange(client(), {tt, "dev-9", "host · Debian"});
  Json sent = standin().requests().back();
  EXPECT_EQ(sent["body"], R"({"transfer_token":")" + tt + R"(","device_id":"dev-9","device_name":"host · Debian"})");
  // The transfer token in the body is the sole credential: the caller has no access token yet, so
  // no Authorization header may be sent.
  EXPECT_TRUE(sent["authorization"].is_null());
  EXPECT_EQ(r.email, "ada@example.test");
  EXPECT_EQ(r.wrapped_dek_kek, "W");
  EXPECT_TRUE(r.e2e);

  // A missing e2e is read as true, and a missing or null wrapped_dek_kek as an empty string.
  for (const Json& change : {Json{{"drop", "e2e"}}, Json{{"drop", "wrapped_dek_kek"}}, Json{{"null", "wrapped_dek_kek"}}}) {
    const std::string next =
        standin().control("POST", "/_standin/transfer-token", {{"email", "ada@example.test"}})["token"];
    standin().fault({{"route", "POST /auth/exchange"}, {"mutate", change}});
    ExchangeResponse read = api_exchange(client(), {next, "dev-9", "n"});
    EXPECT_TRUE(read.e2e) << change.dump();
    // contains() has to come first, because operator[] on a const Json must not be used with a key
    // that is absent, as "drop" is in the third change. Where just e2e was dropped, the wrapped
    // key must still be read as sent.
    if (change.contains("drop") && change["drop"] == "e2e") EXPECT_EQ(read.wrapped_dek_kek, "W");
    else EXPECT_EQ(read.wrapped_dek_kek, "") << change.dump();
  }
}

}  // namespace
}  // namespace kv::qor
