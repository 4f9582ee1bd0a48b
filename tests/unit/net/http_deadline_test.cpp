// A request's own deadline, which bounds the whole exchange where the
// client's limits bound the head and the body one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "src/net/http_client.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::LoopbackServer;
using test::ReceivedRequest;

// Limits far beyond any deadline below: only the deadline can end a wait.
http::Client patient_client() {
  http::ClientOptions o;
  o.limits.head = 60s;
  o.limits.body = 60s;
  return http::Client(o);
}

http::Request due_in(const std::string& url, std::chrono::milliseconds in) {
  http::Request req;
  req.url = url;
  req.deadline = http::Deadline::after(in);
  return req;
}

TEST(HttpDeadline, EndsAWaitForTheHead) {
  LoopbackServer silent([](const ReceivedRequest&) {
    return CannedResponse{200, {}, "late", 30s, false};
  });
  try {
    patient_client().fetch(due_in(silent.origin() + "/", 400ms));
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Request);
    EXPECT_EQ(std::string(e.what()), "operation timed out: request not complete within 400 ms");
  }
}

TEST(HttpDeadline, CoversTheBodyToo) {
  // The head comes at once, half the body, then nothing: the body's own
  // limit would wait a minute.
  LoopbackServer half([](const ReceivedRequest&) {
    return CannedResponse{200, {}, std::string(4000, 'x'), {}, true};
  });
  auto response = patient_client().send(due_in(half.origin() + "/", 400ms));
  EXPECT_EQ(response->status(), 200);
  try {
    response->read_body();
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Body);
    EXPECT_EQ(std::string(e.what()), "operation timed out: request not complete within 400 ms");
  }
}

TEST(HttpDeadline, APassedDeadlineSendsNothing) {
  LoopbackServer server([](const ReceivedRequest&) { return CannedResponse{200, {}, "", {}, false}; });
  http::Request late = due_in(server.origin() + "/", 0ms);
  late.deadline = http::Deadline{std::chrono::steady_clock::now() - 1s, 0ms};
  EXPECT_THROW(patient_client().fetch(late), http::Error);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpDeadline, TheClientsLimitsStillHoldWhenTheyAreShorter) {
  LoopbackServer silent([](const ReceivedRequest&) {
    return CannedResponse{200, {}, "late", 30s, false};
  });
  http::ClientOptions o;
  o.limits.head = 300ms;
  try {
    http::Client(o).fetch(due_in(silent.origin() + "/", 60s));
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(std::string(e.what()), "operation timed out: no response head within 300 ms");
  }
}

}  // namespace
}  // namespace kv
