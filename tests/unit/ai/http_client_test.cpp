// The shared HTTP layer against real loopback servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "src/ai/http_client.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::LoopbackServer;
using test::ReceivedRequest;

// The options hold a pointer to the group, not a copy, so the group must outlive the requests made
// with them. Null means that the requests belong to no group.
http::ClientOptions short_limits(http::Cancellation* group = nullptr) {
  http::ClientOptions o;
  o.limits.head = 700ms;
  o.limits.body = 700ms;
  o.cancellation = group;
  return o;
}

// Sends the request back in the reply, the method in a header and the content in the body. The 201
// differs from the usual 200, so a test can tell that the status was really read.
LoopbackServer echo_server() {
  return LoopbackServer([](const ReceivedRequest& r) {
    return CannedResponse{201, {{"X-Seen-Method", r.method}}, "echo:" + r.body, {}, false};
  });
}

TEST(HttpClient, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
  LoopbackServer server = echo_server();
  http::Request req;
  req.method = "POST";
  req.url = server.origin() + "/v1/things?x=1";
  // A header with an empty value must still be sent, not dropped; the server is asked for it
  // below.
  req.headers = {{"Content-Type", "application/json"}, {"X-Empty", ""}};
  req.body = R"({"a":1})";
  req.bearer_token = "tok-123";
  http::FullResponse res = http::Client(short_limits()).fetch(req);

  EXPECT_EQ(res.status, 201);
  EXPECT_EQ(res.body, R"(echo:{"a":1})");
  ASSERT_EQ(server.request_count(), 1u);
  ReceivedRequest got = server.requests()[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/v1/things?x=1");
  EXPECT_EQ(got.body, R"({"a":1})");
  EXPECT_EQ(got.header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(got.header("Content-Type"), "application/json");
  EXPECT_EQ(got.header("X-Empty"), "");
  // With an Expect header the client could hold the body back until the server sends an interim
  // reply, which costs time with servers that send none.
  EXPECT_FALSE(got.header("Expect").has_value());
}

TEST(HttpClient, ArbitraryMethodsAndBasicAuth) {
  LoopbackServer server = echo_server();
  http::Client client(short_limits());

  http::Request propfind;
  propfind.method = "PROPFIND";
  propfind.url = server.origin() + "/dav/";
  propfind.headers = {{"Depth", "1"}, {"Content-Type", "application/xml"}};
  propfind.body = "<propfind/>";
  // Basic authentication joins name and password with a colon before encoding them in Base64. The
  // password has a colon of its own, so the joined text is "user:p:ss", and the receiver splits it
  // at the first colon.
  propfind.basic_auth = http::BasicAuth{"user", "p:ss"};
  // send returns once the head is there, and the body is read separately. fetch, used below, does
  // both in one call. The lookup also shows that header names are matched without regard to case.
  auto res = client.send(propfind);
  EXPECT_EQ(res->header("x-seen-method"), "PROPFIND");
  EXPECT_EQ(res->read_body(), "echo:<propfind/>");

  http::Request mkcol;
  mkcol.method = "MKCOL";
  mkcol.url = server.origin() + "/dav/new/";
  EXPECT_EQ(client.fetch(mkcol).status, 201);

  auto got = server.requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].header("Authorization"), "Basic dXNlcjpwOnNz");
  EXPECT_EQ(got[0].header("Depth"), "1");
  EXPECT_EQ(got[1].method, "MKCOL");
  EXPECT_EQ(got[1].body, "");
}

TEST(HttpClient, RefusesBadRequestsBeforeSendingAnything) {
  LoopbackServer server = echo_server();
  http::Client client(short_limits());
  // Returns the error text, or "sent" if no error came. The check inside makes sure that a refusal
  // counts as a failure of the request stage.
  auto refused = [&](http::Request req) {
    try {
      client.fetch(req);
      return std::string("sent");
    } catch (const http::Error& e) {
      EXPECT_EQ(e.stage(), http::Error::Stage::Request);
      return std::string(e.what());
    }
  };
  const std::string url = server.origin() + "/x";
  http::Request crlf{"GET", url, {{"X-Key", "a\r\nInjected: yes"}}, {}, {}, {}};
  // The length is given explicitly, because a string built from the literal alone would end at the
  // zero byte and the value would be valid.
  http::Request nul{"GET", url, {{"X-Key", std::string("a\0b", 3)}}, {}, {}, {}};
  // The token is checked after it has become a header, so the message names Authorization and not
  // the field it came from.
  http::Request bearer{"GET", url, {}, {}, std::string("key\n"), {}};
  http::Request bad_name{"GET", url, {{"Bad Name", "v"}}, {}, {}, {}};
  http::Request bad_method{"GE T", url, {}, {}, {}, {}};
  EXPECT_EQ(refused(crlf), "invalid header value for `X-Key`");
  EXPECT_EQ(refused(nul), "invalid header value for `X-Key`");
  EXPECT_EQ(refused(bearer), "invalid header value for `Authorization`");
  EXPECT_NE(refused(bad_name), "sent");
  EXPECT_NE(refused(bad_method), "sent");
  // The list covers an empty address, one without scheme and host, schemes other than HTTP, and a
  // scheme with no host after it.
  for (std::string u : {"", "/chat/completions", "ftp://127.0.0.1/x", "file:///etc/passwd",
                        "gopher://127.0.0.1/", "http://"}) {
    EXPECT_NE(refused({"GET", u, {}, {}, {}, {}}), "sent") << u;
  }
  // Refused requests must not reach the server even in part, so the count is still zero at the
  // end.
  EXPECT_EQ(server.request_count(), 0u);
}

// An origin is scheme, host and port together. Both servers run on this machine and differ by
// port, which is enough to make the second a foreign origin.
TEST(HttpClient, RedirectsKeepCredentialsOnlyWithinTheOrigin) {
  LoopbackServer other = echo_server();
  std::string other_url = other.origin() + "/landing";
  // The handler refers to other_url, which is declared earlier and so outlives this server.
  // Statuses 307 and 308 require the method and the body to be repeated, which is why both landing
  // pages must see the POST and its payload.
  LoopbackServer server([&](const ReceivedRequest& r) {
    if (r.target == "/same") return CannedResponse{307, {{"Location", "/moved"}}, "", {}, false};
    if (r.target == "/away") return CannedResponse{308, {{"Location", other_url}}, "", {}, false};
    return CannedResponse{200, {}, "here:" + r.body, {}, false};
  });
  http::Client client(short_limits());
  http::Request req;
  req.method = "POST";
  // The third member marks the header as a credential. The marked one is left out when a redirect
  // leaves the origin, while X-Plain, without the mark, goes along.
  req.headers = {{"x-api-key", "secret-key", true}, {"X-Plain", "kept"}};
  req.bearer_token = "secret-token";
  req.body = "payload";

  req.url = server.origin() + "/same";
  auto res = client.fetch(req);
  EXPECT_EQ(res.body, "here:payload");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/moved");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].header("x-api-key"), "secret-key");
  EXPECT_EQ(seen[1].header("Authorization"), "Bearer secret-token");

  req.url = server.origin() + "/away";
  res = client.fetch(req);
  EXPECT_EQ(res.body, "echo:payload");
  ASSERT_EQ(other.request_count(), 1u);
  // The bearer token needs no mark: it is dropped here together with the marked header.
  ReceivedRequest landed = other.requests()[0];
  EXPECT_EQ(landed.method, "POST");
  EXPECT_FALSE(landed.header("x-api-key").has_value());
  EXPECT_FALSE(landed.header("Authorization").has_value());
  EXPECT_EQ(landed.header("X-Plain"), "kept");
}

TEST(HttpClient, SeeOtherTurnsAPostIntoAGetWithoutBody) {
  LoopbackServer server([](const ReceivedRequest& r) {
    if (r.target == "/form") return CannedResponse{303, {{"Location", "/result"}}, "", {}, false};
    return CannedResponse{200, {}, r.method + ":" + r.body, {}, false};
  });
  http::Request req{"POST", server.origin() + "/form", {{"Content-Type", "text/plain"}}, "data", {}, {}};
  // The reply is the method, a colon and the body, so "GET:" shows both that the method changed
  // and that the body is gone.
  EXPECT_EQ(http::Client(short_limits()).fetch(req).body, "GET:");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  // Content-Type describes a body, so it has to go when the body does.
  EXPECT_FALSE(seen[1].header("Content-Type").has_value());
}

TEST(HttpClient, RefusesRedirectsToOtherSchemesAndEndlessChains) {
  LoopbackServer server([](const ReceivedRequest& r) {
    if (r.target == "/file") return CannedResponse{302, {{"Location", "file:///etc/passwd"}}, "", {}, false};
    if (r.target == "/ftp") return CannedResponse{302, {{"Location", "ftp://127.0.0.1/x"}}, "", {}, false};
    return CannedResponse{302, {{"Location", "/loop"}}, "", {}, false};
  });
  http::Client client(short_limits());
  for (const char* path : {"/file", "/ftp"}) {
    try {
      client.fetch({"GET", server.origin() + path, {}, {}, {}, {}});
      ADD_FAILURE() << "followed " << path;
    } catch (const http::Error& e) {
      // The words of the message matter here: a bare http::Error could also come from an attempt
      // to open the target.
      EXPECT_NE(std::string(e.what()).find("refused redirect"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(client.fetch({"GET", server.origin() + "/loop", {}, {}, {}, {}}), http::Error);
  // The two refused redirects cost one request each. The loop costs eleven, the first request and
  // ten redirects followed, before the client gives up.
  EXPECT_EQ(server.request_count(), 2u + 11u);
}

TEST(HttpClient, AHeadThatNeverComesTimesOut) {
  LoopbackServer server([](const ReceivedRequest&) {
    // The fourth member holds the reply back for 20 s, far longer than the 700 ms limit.
    return CannedResponse{200, {}, "late", 20s, false};
  });
  auto start = std::chrono::steady_clock::now();
  try {
    http::Client(short_limits()).fetch({"GET", server.origin() + "/", {}, {}, {}, {}});
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Request);
    EXPECT_EQ(std::string(e.what()), "operation timed out: no response head within 700 ms");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// send succeeds because the head arrives in time, and the failure appears only in read_body. The
// stage tells a caller which of the two waits ran out.
TEST(HttpClient, AStalledBodyTimesOutAfterTheHead) {
  LoopbackServer server([](const ReceivedRequest&) {
    return CannedResponse{200, {}, std::string(1000, 'x'), {}, true};
  });
  auto res = http::Client(short_limits()).send({"GET", server.origin() + "/", {}, {}, {}, {}});
  EXPECT_EQ(res->status(), 200);
  try {
    res->read_body();
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Body);
    EXPECT_EQ(std::string(e.what()), "operation timed out: response body not complete within 700 ms");
  }
}

TEST(HttpClient, CancellationEndsWaitingRequestsAndRefusesNewOnes) {
  LoopbackServer server([](const ReceivedRequest&) {
    return CannedResponse{200, {}, "late", 30s, false};
  });
  http::Cancellation group;
  http::ClientOptions options = short_limits(&group);
  // The head limit is raised well above the server's 30 s delay, so a quick end cannot be a
  // time-out and must come from the cancellation.
  options.limits.head = 60s;
  // The thread waits until the server has seen the request, so cancel meets a request already
  // waiting for its answer and not one still to be sent.
  std::thread canceller([&] {
    while (server.request_count() == 0) std::this_thread::sleep_for(5ms);
    group.cancel();
  });
  auto start = std::chrono::steady_clock::now();
  try {
    http::Client(options).fetch({"GET", server.origin() + "/", {}, {}, {}, {}});
    ADD_FAILURE() << "not cancelled";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Cancelled);
  }
  // The thread uses the group and the server by reference, so it must finish before they go out of
  // scope. Destroying a std::thread that was not joined would also end the program.
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // A cancelled group stays cancelled. The new request is refused before it is sent, so the
  // server's count remains 1.
  EXPECT_THROW(http::Client(options).fetch({"GET", server.origin() + "/", {}, {}, {}, {}}),
               http::Error);
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(HttpClient, TransportFailuresAreRequestErrors) {
  // A server is started and stopped again just to learn a port number on which nothing listens any
  // more.
  int closed_port;
  {
    LoopbackServer gone = echo_server();
    closed_port = gone.port();
  }
  try {
    http::Client(short_limits()).fetch({"GET", "http://127.0.0.1:" + std::to_string(closed_port) + "/", {}, {}, {}, {}});
    ADD_FAILURE() << "connected to a closed port";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Request);
    // The host in the message lets a user see which address could not be reached.
    EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
  }
  // A TLS client never settles for a plain answer.
  LoopbackServer plain = echo_server();
  // The port is right but the server speaks plain HTTP, so the TLS handshake has to fail and no
  // request may follow unencrypted.
  std::string https = "https://127.0.0.1:" + std::to_string(plain.port()) + "/";
  EXPECT_THROW(http::Client(short_limits()).fetch({"GET", https, {}, {}, {}, {}}), http::Error);
}

}  // namespace
}  // namespace kv
