// The shared HTTP layer against real loopback servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "src/net/http_client.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::LoopbackServer;
using test::ReceivedRequest;

// Both limits are 700 ms so that time-out tests end quickly; the error texts checked below repeat
// this number. A test that needs a longer wait raises one limit on its own copy.
http::ClientOptions short_limits(http::Cancellation* group = nullptr) {
  http::ClientOptions o;
  o.limits.head = 700ms;
  o.limits.body = 700ms;
  o.cancellation = group;
  return o;
}

http::Request get(const std::string& url) {
  http::Request req;
  req.url = url;
  return req;
}

// Answers 201 and puts "echo:" before the body it received, so a request that arrived without a
// body yields exactly "echo:". The last two fields of the response are the delay before the answer
// and whether the body stalls halfway.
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
  // An empty value must still be sent as a header: an absent one would compare unequal to "" here.
  EXPECT_EQ(got.header("X-Empty"), "");
  // With an Expect header the client could hold the body back until the server agrees, which costs
  // a round trip or a wait.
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
  // The password holds a colon itself. Basic credentials split at the first colon, so "user:p:ss"
  // is encoded as it stands and gives the dXNlcjpwOnNz checked below.
  propfind.basic_auth = http::BasicAuth{"user", "p:ss"};
  auto res = client.send(propfind);
  // The server wrote this header as X-Seen-Method; the lower-case lookup shows that response
  // header names match without regard to case.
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
  // Returns the error's text, or "sent" when the fetch went through, so each bad request is judged
  // by comparing one string. The stage is checked here for all of them.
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
  http::Request crlf = get(url), nul = get(url), bearer = get(url), bad_name = get(url),
                bad_method = get(url);
  // A carriage return and line feed inside a value would end the header line and start a second
  // header of the value's choosing.
  crlf.headers = {{"X-Key", "a\r\nInjected: yes"}};
  // The explicit length of 3 keeps the NUL and the b; built from the bare literal, the string
  // would stop at "a" and be a valid value.
  nul.headers = {{"X-Key", std::string("a\0b", 3)}};
  // The token becomes the value of Authorization, so its trailing newline is reported under that
  // header's name.
  bearer.bearer_token = "key\n";
  bad_name.headers = {{"Bad Name", "v"}};
  bad_method.method = "GE T";
  EXPECT_EQ(refused(crlf), "invalid header value for `X-Key`");
  EXPECT_EQ(refused(nul), "invalid header value for `X-Key`");
  EXPECT_EQ(refused(bearer), "invalid header value for `Authorization`");
  EXPECT_NE(refused(bad_name), "sent");
  EXPECT_NE(refused(bad_method), "sent");
  // An empty URL, a path without scheme or host, three schemes other than HTTP, and a scheme with
  // no host.
  for (std::string u : {"", "/chat/completions", "ftp://127.0.0.1/x", "file:///etc/passwd",
                        "gopher://127.0.0.1/", "http://"}) {
    EXPECT_NE(refused(get(u)), "sent") << u;
  }
  // One count for every case above: had a refusal come only after connecting and sending, the
  // server would have recorded it.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, RedirectsKeepCredentialsOnlyWithinTheOrigin) {
  LoopbackServer other = echo_server();
  std::string other_url = other.origin() + "/landing";
  // The two servers differ only in port, which is enough to make them different origins.
  // `other_url` is captured by reference and so has to outlive this server.
  LoopbackServer server([&](const ReceivedRequest& r) {
    if (r.target == "/same") return CannedResponse{307, {{"Location", "/moved"}}, "", {}, false};
    if (r.target == "/away") return CannedResponse{302, {{"Location", other_url}}, "", {}, false};
    return CannedResponse{200, {}, "here:" + r.body, {}, false};
  });
  http::Client client(short_limits());
  http::Request req;
  req.method = "POST";
  // The third field marks a header as secret. It decides what is dropped on the way to another
  // origin: x-api-key is marked and goes, X-Plain is not and stays.
  req.headers = {{"x-api-key", "secret-key", true}, {"X-Plain", "kept"}};
  req.bearer_token = "secret-token";
  req.body = "payload";

  req.url = server.origin() + "/same";
  auto res = client.fetch(req);
  // A 307 repeats the request unchanged, so the POST and its body must be sent a second time to
  // /moved.
  EXPECT_EQ(res.body, "here:payload");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/moved");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].header("x-api-key"), "secret-key");
  EXPECT_EQ(seen[1].header("Authorization"), "Bearer secret-token");

  req.url = server.origin() + "/away";
  req.method = "GET";
  // Clears the optional body left from the POST, so that the landing server's echo is the bare
  // "echo:".
  req.body.reset();
  res = client.fetch(req);
  EXPECT_EQ(res.body, "echo:");
  ASSERT_EQ(other.request_count(), 1u);
  ReceivedRequest landed = other.requests()[0];
  EXPECT_EQ(landed.method, "GET");
  EXPECT_FALSE(landed.header("x-api-key").has_value());
  EXPECT_FALSE(landed.header("Authorization").has_value());
  EXPECT_EQ(landed.header("X-Plain"), "kept");
}

// Two origins: the second one must learn nothing of a request that was
// meant for the first, whatever redirect leads there.
TEST(HttpClient, NothingARequestCarriesGoesToAnotherOrigin) {
  LoopbackServer elsewhere = echo_server();
  const std::string target = elsewhere.origin() + "/collect";
  LoopbackServer service([&](const ReceivedRequest& r) {
    // The path names the status to answer with: "/307" without its slash becomes 307.
    return CannedResponse{std::stoi(r.target.substr(1)), {{"Location", target}}, "", {}, false};
  });
  http::Client client(short_limits());
  struct Case {
    int status;
    const char* method;
    const char* arrives_as;  // nullptr: the redirect is refused
  };
  // A redirect to another origin is followed only where the next request is a GET without a body.
  // 301 and 302 turn a POST into a GET but leave PUT and PROPFIND as they are, so those two are
  // refused; 303 turns the PUT into a GET as well. 307 and 308 repeat the request and are refused,
  // even for a GET.
  const Case cases[] = {
      {307, "POST", nullptr},   {308, "POST", nullptr},  {307, "GET", nullptr},
      {308, "PUT", nullptr},    {301, "PUT", nullptr},   {302, "PROPFIND", nullptr},
      {301, "POST", "GET"},     {302, "POST", "GET"},    {303, "POST", "GET"},
      {303, "PUT", "GET"},      {302, "GET", "GET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    // All cases share the one server, whose count keeps growing, so each case compares with the
    // count at its own start.
    const size_t before = elsewhere.request_count();
    http::Request req = get(service.origin() + "/" + std::to_string(c.status));
    req.method = c.method;
    req.headers = {{"Content-Type", "application/json"}, {"x-api-key", "secret-key", true}};
    req.bearer_token = "secret-token";
    if (std::string(c.method) != "GET") req.body = R"({"proof":"secret-proof"})";
    try {
      http::FullResponse res = client.fetch(req);
      // Reached only when the fetch succeeded, so a case that expects a refusal fails here.
      ASSERT_NE(c.arrives_as, nullptr) << "followed to " << target;
      EXPECT_EQ(res.body, "echo:");
      ASSERT_EQ(elsewhere.request_count(), before + 1);
      const ReceivedRequest landed = elsewhere.requests().back();
      EXPECT_EQ(landed.method, c.arrives_as);
      EXPECT_EQ(landed.body, "");
      EXPECT_FALSE(landed.header("Authorization").has_value());
      EXPECT_FALSE(landed.header("x-api-key").has_value());
    } catch (const http::Error& e) {
      // The reverse check: an error is right only for cases marked with nullptr, and its text
      // explains any other.
      EXPECT_EQ(c.arrives_as, nullptr) << e.what();
      EXPECT_EQ(e.stage(), http::Error::Stage::Request);
      // For 307 and POST this reads "refused redirect: a 307 to another origin would repeat the
      // POST there".
      EXPECT_EQ(std::string(e.what()), "refused redirect: a " + std::to_string(c.status) +
                                           " to another origin would repeat the " + c.method +
                                           " there");
      EXPECT_EQ(elsewhere.request_count(), before) << "the other origin received the request";
    }
  }
}

TEST(HttpClient, SeeOtherTurnsAPostIntoAGetWithoutBody) {
  LoopbackServer server([](const ReceivedRequest& r) {
    if (r.target == "/form") return CannedResponse{303, {{"Location", "/result"}}, "", {}, false};
    return CannedResponse{200, {}, r.method + ":" + r.body, {}, false};
  });
  http::Request req = get(server.origin() + "/form");
  req.method = "POST";
  req.headers = {{"Content-Type", "text/plain"}};
  req.body = "data";
  // The final answer is the method, a colon and the body, so "GET:" proves both the changed method
  // and the dropped body.
  EXPECT_EQ(http::Client(short_limits()).fetch(req).body, "GET:");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  // Content-Type described the body, so it has to go together with it.
  EXPECT_FALSE(seen[1].header("Content-Type").has_value());
}

TEST(HttpClient, RefusesRedirectsToOtherSchemesAndEndlessChains) {
  LoopbackServer server([](const ReceivedRequest& r) {
    if (r.target == "/file") return CannedResponse{302, {{"Location", "file:///etc/passwd"}}, "", {}, false};
    if (r.target == "/ftp") return CannedResponse{302, {{"Location", "ftp://127.0.0.1/x"}}, "", {}, false};
    // Every other path, /loop included, leads to /loop, so this chain ends only when the client
    // gives up.
    return CannedResponse{302, {{"Location", "/loop"}}, "", {}, false};
  });
  http::Client client(short_limits());
  for (const char* path : {"/file", "/ftp"}) {
    try {
      client.fetch(get(server.origin() + path));
      ADD_FAILURE() << "followed " << path;
    } catch (const http::Error& e) {
      EXPECT_NE(std::string(e.what()).find("refused redirect"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(client.fetch(get(server.origin() + "/loop")), http::Error);
  // The two refused schemes cost one request each. The loop costs eleven: the first request and
  // ten followed redirects, after which the client throws.
  EXPECT_EQ(server.request_count(), 2u + 11u);
}

TEST(HttpClient, AHeadThatNeverComesTimesOut) {
  LoopbackServer server([](const ReceivedRequest&) {
    // The delay of 20 s lies far beyond both the 700 ms limit and the 5 s bound below, so
    // returning in time can only be the client's own doing.
    return CannedResponse{200, {}, "late", 20s, false};
  });
  auto start = std::chrono::steady_clock::now();
  try {
    http::Client(short_limits()).fetch(get(server.origin() + "/"));
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Request);
    EXPECT_EQ(std::string(e.what()), "operation timed out: no response head within 700 ms");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(HttpClient, AStalledBodyTimesOutAfterTheHead) {
  LoopbackServer server([](const ReceivedRequest&) {
    // The flag makes the server send the head and 500 of the 1000 bytes, then fall silent with the
    // connection still open.
    return CannedResponse{200, {}, std::string(1000, 'x'), {}, true};
  });
  // send() returns once the head is in, which is why the status can be read here and the time-out
  // surfaces later, in read_body(), with the Body stage.
  auto res = http::Client(short_limits()).send(get(server.origin() + "/"));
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
  // Raised to a minute so that the head limit cannot end the wait first; within the 5 s allowed
  // below, only the cancellation can.
  options.limits.head = 60s;
  // Waits until the server has seen the request, so that cancel() strikes one already under way
  // and not one still to be started.
  std::thread canceller([&] {
    while (server.request_count() == 0) std::this_thread::sleep_for(5ms);
    group.cancel();
  });
  auto start = std::chrono::steady_clock::now();
  try {
    http::Client(options).fetch(get(server.origin() + "/"));
    ADD_FAILURE() << "not cancelled";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Cancelled);
  }
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // A cancelled group stays cancelled: a new client with the same options fails too, and the count
  // below stays at 1 because nothing was sent.
  EXPECT_THROW(http::Client(options).fetch(get(server.origin() + "/")),
               http::Error);
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(HttpClient, TransportFailuresAreRequestErrors) {
  int closed_port;
  {
    // Borrows a port and gives it up at the end of the scope, leaving a number on which this test
    // no longer listens.
    LoopbackServer gone = echo_server();
    closed_port = gone.port();
  }
  try {
    http::Client(short_limits()).fetch(get("http://127.0.0.1:" + std::to_string(closed_port) + "/"));
    ADD_FAILURE() << "connected to a closed port";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Request);
    EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
  }
  // A TLS client never settles for a plain answer.
  LoopbackServer plain = echo_server();
  // The server speaks plain HTTP, so the TLS handshake cannot succeed.
  std::string https = "https://127.0.0.1:" + std::to_string(plain.port()) + "/";
  EXPECT_THROW(http::Client(short_limits()).fetch(get(https)), http::Error);
}

// The most a server can push into the loopback connection's buffers before
// the client must read: far below the big bodies below, far above the limit.
constexpr uint64_t kBufferedAtMost = 64u << 20;
// Sixteen times the 64 MiB bound above, so a client that read a whole body of this size would
// clearly exceed it.
constexpr uint64_t kGiB = 1ull << 30;

http::Request limited_get(const std::string& url, size_t max_body_bytes) {
  http::Request req = get(url);
  req.max_body_bytes = max_body_bytes;
  return req;
}

// Folds success and failure into one string that a table can hold. Errors must carry the Body
// stage, since the size limit concerns the reply's body and not the request.
std::string failure_of(const http::Client& client, const http::Request& req) {
  try {
    return "read " + std::to_string(client.fetch(req).body.size()) + " bytes";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Body) << e.what();
    return e.what();
  }
}

TEST(HttpReplySize, ABodyUpToTheLimitIsReadAndOneByteMoreFails) {
  constexpr size_t kLimit = 1 << 20;
  struct Case {
    uint64_t size;
    // True sends the length ahead in the head; false leaves the end of the body to be marked by
    // the closing connection, so the client must count as it reads.
    bool announce_length;
    std::string outcome;
  };
  // The limit is inclusive: 1048576 bytes pass and 1048577 fail, with the same words whether the
  // excess was announced or counted.
  const Case cases[] = {
      {kLimit, true, "read 1048576 bytes"},
      {kLimit, false, "read 1048576 bytes"},
      {kLimit + 1, true, "response body larger than 1 MiB"},
      {kLimit + 1, false, "response body larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    LoopbackServer server(test::FillerResponse{200, c.size, c.announce_length});
    EXPECT_EQ(failure_of(http::Client(short_limits()), limited_get(server.origin(), kLimit)),
              c.outcome)
        << c.size << (c.announce_length ? " announced" : " until close");
  }
}

TEST(HttpReplySize, HugeAndEndlessBodiesFailWithoutBeingRead) {
  // A client that kept reading would run into the body deadline instead, a
  // different error; the deadline is short so that it could not read for long.
  http::ClientOptions options = short_limits();
  options.limits.body = 2s;
  const test::FillerResponse bodies[] = {
      {200, kGiB, true},
      {200, kGiB, false},
      {200, test::FillerResponse::kEndless, false},
  };
  for (const test::FillerResponse& body : bodies) {
    LoopbackServer server(body);
    EXPECT_EQ(failure_of(http::Client(options), limited_get(server.origin(), 64 << 10)),
              "response body larger than 64 KiB")
        << body.size << (body.announce_length ? " announced" : " until close");
    // Counts what the server managed to send, buffered bytes included. Staying below 64 MiB shows
    // that the client stopped reading soon after its 64 KiB limit.
    EXPECT_LT(server.filler_bytes_sent(), kBufferedAtMost);
  }
}

TEST(HttpReplySize, AnAnnouncedLengthOverTheLimitFailsWithoutWaitingForTheBody) {
  // Half the body, then silence: only the announced length can tell.
  LoopbackServer server([](const ReceivedRequest&) {
    return CannedResponse{200, {}, std::string(2000, 'x'), {}, true};
  });
  // The limit of 1500 lies between the 1000 bytes that arrive and the 2000 announced. Counting
  // received bytes would never pass it and would end in a time-out with a different text.
  EXPECT_EQ(failure_of(http::Client(short_limits()), limited_get(server.origin(), 1500)),
            "response body larger than 1500 bytes");
}

TEST(HttpReplySize, TheStartOfAHugeBodyIsReadAndTheRestLeft) {
  for (bool announce : {true, false}) {
    LoopbackServer server(test::FillerResponse{500, kGiB, announce});
    {
      // The announced 1 GiB is far over the 16 MiB limit, yet neither send() nor read_body_start()
      // fails: reading a start cuts the body short where read_body() would throw. The inner scope
      // destroys the response before the sent bytes are counted.
      auto res = http::Client(short_limits()).send(limited_get(server.origin(), 16 << 20));
      EXPECT_EQ(res->status(), 500);
      EXPECT_EQ(res->read_body_start(4096), std::string(4096, 'x'));
    }
    EXPECT_LT(server.filler_bytes_sent(), kBufferedAtMost);
  }
  // The request's own limit still holds when it is the smaller one.
  LoopbackServer server(test::FillerResponse{500, kGiB, true});
  auto res = http::Client(short_limits()).send(limited_get(server.origin(), 100));
  // The smaller of the two bounds wins: 4096 asked for, 100 allowed, 100 returned.
  EXPECT_EQ(res->read_body_start(4096), std::string(100, 'x'));
}

TEST(HttpReplySize, AShortBodyIsReadWholeByEitherReader) {
  LoopbackServer server([](const ReceivedRequest&) {
    return CannedResponse{200, {}, "short body", {}, false};
  });
  http::Client client(short_limits());
  // "short body" is exactly 10 bytes, so it just fits the limit.
  EXPECT_EQ(client.send(limited_get(server.origin(), 10))->read_body(), "short body");
  // Asking for more than there is returns the whole body and is no error.
  EXPECT_EQ(client.send(limited_get(server.origin(), 10))->read_body_start(4096), "short body");
  // A HEAD answer announces a length but brings no body to hold.
  http::Request head = limited_get(server.origin(), 2);
  // The limit of 2 is below the 10 bytes announced, so this would fail if the announced length
  // were checked for HEAD as it is for GET.
  head.method = "HEAD";
  EXPECT_EQ(client.send(head)->read_body(), "");
}

}  // namespace
}  // namespace kv
