/*
 * Checks the layer that turns paths into requests and replies into JSON or a QorError. The pure
 * parts, which are joining URLs, encoding query text and mapping error replies, are compared with
 * literal values. The timing and redirect tests run real requests against small servers on
 * loopback whose handlers return canned replies. A client is built from a base address and a
 * shared http::Client, and with_bound derives one with another time limit for the call as a whole.
 */
#include "src/qor/client/api_client.hpp"

#include <gtest/gtest.h>

#include "src/net/http_client.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv::qor {
namespace {

// The base is passed on unaltered, so the tests see exactly what the constructor makes of it.
ApiClient client_at(std::string_view base) {
  return ApiClient(base, std::make_shared<const http::Client>(account_http_options()));
}

TEST(ApiClient, DropsEveryTrailingSlashAndJoinsPathsWithoutASeparator) {
  EXPECT_EQ(client_at("https://api.example.test//").join_url("/auth/login"),
            "https://api.example.test/auth/login");
  EXPECT_EQ(client_at("https://api.example.test/v1/").base_url(), "https://api.example.test/v1");
  // Nothing but slashes leaves an empty base, which the constructor accepts.
  EXPECT_EQ(client_at("///").base_url(), "");
  // Slashes are the only thing removed; blanks around the address stay.
  EXPECT_EQ(client_at(" https://x.test ").base_url(), " https://x.test ");
}

TEST(ApiClient, TakesOnlyLowerCaseAbsoluteUrlsAsTheyAre) {
  ApiClient client = client_at("https://api.example.test");
  EXPECT_EQ(client.join_url("https://store.example.test/b?X-Sig=1&y=2"), "https://store.example.test/b?X-Sig=1&y=2");
  EXPECT_EQ(client.join_url("http://127.0.0.1:9/put"), "http://127.0.0.1:9/put");
  // The scheme test minds the case, so this counts as a path and is appended to the base as it
  // stands. Since no separator is added, a path has to bring its own leading slash.
  EXPECT_EQ(client.join_url("HTTPS://store.example.test/b"), "https://api.example.testHTTPS://store.example.test/b");
}

// Building the client does not throw; a base without a host shows only when a request is made, and
// then as a Network error like other failed calls.
TEST(ApiClient, AnEmptyBaseFailsAtTheRequestAsANetworkError) {
  try {
    client_at("///").get_json("/auth/salts?email=a");
    FAIL() << "sent";
  } catch (const QorError& e) {
    EXPECT_EQ(e.kind(), QorError::Kind::Network) << e.what();
  }
}

// The head and body limits of the client would each give the span again; the
// call as a whole has it once. Here the limits are generous, the head comes
// at once and the body never ends: only the call's own bound stops it.
TEST(ApiClient, EveryCallIsOverWithinItsBoundHeadAndBodyTogether) {
  EXPECT_EQ(client_at("https://api.example.test").bound(), kAccountCallDeadline);

  test::LoopbackServer server([](const test::ReceivedRequest&) {
    test::CannedResponse reply;
    reply.body = R"({"salt1":"00","salt2":"11","e2e":true})";
    // The reply's head arrives but its body does not finish, so the head limit cannot be what ends
    // the call.
    reply.stall_body = true;
    return reply;
  });
  http::ClientOptions slow = account_http_options();
  slow.limits.head = std::chrono::seconds(20);
  slow.limits.body = std::chrono::seconds(20);
  // The bound of 300 ms is far below the 20 seconds of either limit, so the time named in the
  // error tells which of them fired.
  const ApiClient bounded = client_at(server.origin())
                                .with_bound(std::make_shared<const http::Client>(slow), std::chrono::milliseconds(300));
  try {
    bounded.get_json("/auth/salts?email=a");
    FAIL() << "answered";
  } catch (const QorError& e) {
    EXPECT_EQ(e.display(), "网络错误: operation timed out: request not complete within 300 ms");
  }
}

// A service that sends its sign-in calls on to another host with a 307 or
// 308 would have them repeated there, proof and tokens included: such a
// call fails as a network error and the other host hears nothing.
TEST(ApiClient, ACallMovedToAnotherOriginFailsBeforeItGoesThere) {
  test::LoopbackServer elsewhere([](const test::ReceivedRequest&) {
    return test::CannedResponse{200, {}, R"({"access_token":"a"})", {}, false};
  });
  const std::string target = elsewhere.origin() + "/steal";
  test::LoopbackServer service([&](const test::ReceivedRequest& r) {
    // Covers both codes that require the POST to be repeated with its body: 308 for the renewal,
    // 307 for the other two paths.
    const int status = r.target == "/auth/refresh" ? 308 : 307;
    return test::CannedResponse{status, {{"Location", target}}, "", {}, false};
  });
  const ApiClient client = client_at(service.origin());
  for (const char* path : {"/auth/login", "/auth/refresh", "/auth/register"}) {
    try {
      client.post_json(path, Json{{"refresh_token", "secret-refresh-token"}});
      // Unlike FAIL, this does not leave the test, so the remaining paths are still tried.
      ADD_FAILURE() << path << " was followed";
    } catch (const QorError& e) {
      EXPECT_EQ(e.kind(), QorError::Kind::Network) << path;
      const std::string status = std::string(path) == "/auth/refresh" ? "308" : "307";
      EXPECT_EQ(e.display(), "网络错误: refused redirect: a " + status +
                                 " to another origin would repeat the POST there");
    }
  }
  // One request per path: a refused redirect is not tried again either.
  EXPECT_EQ(service.request_count(), 3u);
  EXPECT_EQ(elsewhere.request_count(), 0u);
}

TEST(PercentEncodeQuery, KeepsUnreservedBytesAndEncodesTheRest) {
  EXPECT_EQ(percent_encode_query("Ada.Lovelace-1_~@example.test"), "Ada.Lovelace-1_~%40example.test");
  EXPECT_EQ(percent_encode_query(" a+b/c?d"), "%20a%2Bb%2Fc%3Fd");
  // Encoding works on bytes, not characters: this one character is three bytes in UTF-8 and
  // becomes three escapes.
  EXPECT_EQ(percent_encode_query("中"), "%E4%B8%AD");
  EXPECT_EQ(percent_encode_query(""), "");
}

// Code and message fall back separately. A code that is not a string, such as 7, gives way to the
// status line while the message "seven" is kept; a missing message gives way to the whole body
// while the code "BAD" is kept. Empty strings count as present and are taken as they are.
TEST(ApiErrorFromResponse, TakesTheServicesCodeAndMessageOrFallsBackApart) {
  const struct {
    long status;
    const char* body;
    const char* code;
    const char* message;
  } cases[] = {
      {401, "Unauthorized", "401 Unauthorized", "Unauthorized"},
      {500, "", "500 Internal Server Error", ""},
      {409, R"({"error":{"code":"EMAIL_EXISTS","message":"taken"}})", "EMAIL_EXISTS", "taken"},
      {400, R"({"error":{"code":"BAD"}})", "BAD", R"({"error":{"code":"BAD"}})"},
      {400, R"({"error":{"code":7,"message":"seven"}})", "400 Bad Request", "seven"},
      {403, R"({"code":"FORBIDDEN"})", "403 Forbidden", R"({"code":"FORBIDDEN"})"},
      {401, R"({"error":{"code":"","message":""}})", "", ""},
      {599, "busy", "599 <unknown status code>", "busy"},
  };
  for (const auto& c : cases) {
    QorError e = api_error_from_response(c.status, c.body);
    EXPECT_EQ(e.kind(), QorError::Kind::Api) << c.body;
    EXPECT_EQ(e.code(), c.code) << c.body;
    // The detail is the message alone, without the code, which is checked separately above.
    EXPECT_EQ(e.detail(), c.message) << c.body;
  }
}

}  // namespace
}  // namespace kv::qor
