// Reading a body piece by piece into a sink, as downloads of backups and
// update packages do, against real loopback servers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "src/net/http_client.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::FillerResponse;
using test::LoopbackServer;
using test::ReceivedRequest;

// The most a server can push into the loopback connection's buffers before
// the client must read: far below the big bodies below.
constexpr uint64_t kBufferedAtMost = 64u << 20;
constexpr uint64_t kGiB = 1ull << 30;

http::ClientOptions short_limits(http::Cancellation* group = nullptr) {
  http::ClientOptions o;
  o.limits.head = 2s;
  o.limits.body = 2s;
  o.cancellation = group;
  return o;
}

http::Request limited_get(const std::string& url, size_t max_body_bytes) {
  http::Request req;
  req.url = url + "/file";
  req.max_body_bytes = max_body_bytes;
  return req;
}

// What a sink saw: how many bytes, in how many pieces, and whether every
// byte was the filler's.
struct Tally {
  uint64_t bytes = 0;
  int pieces = 0;
  bool only_filler = true;

  http::BodySink sink() {
    return [this](std::string_view piece) {
      bytes += piece.size();
      ++pieces;
      if (piece.find_first_not_of('x') != std::string_view::npos) only_filler = false;
    };
  }
};

TEST(HttpStream, ABigBodyArrivesInPiecesAndWhole) {
  constexpr uint64_t kSize = 48u << 20;
  for (bool announce : {true, false}) {
    LoopbackServer server(FillerResponse{200, kSize, announce});
    auto res = http::Client(short_limits()).send(limited_get(server.origin(), kSize));
    Tally tally;
    EXPECT_EQ(res->read_body_to(tally.sink()), kSize);
    EXPECT_EQ(tally.bytes, kSize);
    EXPECT_GT(tally.pieces, 1);
    EXPECT_TRUE(tally.only_filler);
  }
}

TEST(HttpStream, TheSinkHasTheFirstPiecesBeforeTheBodyEnds) {
  // Half the body, then silence: a reader that held the body until its end
  // would hand over nothing before the deadline.
  LoopbackServer server([](const ReceivedRequest&) {
    return CannedResponse{200, {}, std::string(4000, 'x'), {}, true};
  });
  http::ClientOptions options = short_limits();
  options.limits.body = 700ms;
  auto res = http::Client(options).send(limited_get(server.origin(), 1 << 20));
  Tally tally;
  try {
    res->read_body_to(tally.sink());
    ADD_FAILURE() << "no time-out";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Body);
    EXPECT_EQ(std::string(e.what()), "operation timed out: response body not complete within 700 ms");
  }
  EXPECT_EQ(tally.bytes, 2000u);
}

TEST(HttpStream, TheRequestsLimitHoldsForTheSink) {
  constexpr size_t kLimit = 1 << 20;
  struct Case {
    uint64_t size;
    bool announce_length;
    std::string outcome;
    uint64_t sink_saw;  // at most
  };
  const Case cases[] = {
      {kLimit, true, "read 1048576 bytes", kLimit},
      {kLimit, false, "read 1048576 bytes", kLimit},
      // Announced: refused before the sink sees a byte.
      {kLimit + 1, true, "response body larger than 1 MiB", 0},
      // Not announced: the sink gets no more than the limit (none of it
      // when the whole body came with the head), then the refusal.
      {kLimit + 1, false, "response body larger than 1 MiB", kLimit},
      {kGiB, false, "response body larger than 1 MiB", kLimit},
      {FillerResponse::kEndless, false, "response body larger than 1 MiB", kLimit},
  };
  for (const Case& c : cases) {
    LoopbackServer server(FillerResponse{200, c.size, c.announce_length});
    Tally tally;
    std::string outcome;
    try {
      auto res = http::Client(short_limits()).send(limited_get(server.origin(), kLimit));
      outcome = "read " + std::to_string(res->read_body_to(tally.sink())) + " bytes";
    } catch (const http::Error& e) {
      EXPECT_EQ(e.stage(), http::Error::Stage::Body);
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.size << (c.announce_length ? " announced" : " until close");
    if (c.outcome.starts_with("read"))
      EXPECT_EQ(tally.bytes, c.sink_saw) << c.size;
    else
      EXPECT_LE(tally.bytes, c.sink_saw) << c.size;
    EXPECT_TRUE(tally.only_filler);
    EXPECT_LT(server.filler_bytes_sent(), kBufferedAtMost) << c.size;
  }
}

TEST(HttpStream, ASinkThatThrowsEndsTheTransferWithItsOwnError) {
  // A full disk, say: the writer gives up, and the endless body stops coming.
  LoopbackServer server(FillerResponse{200, FillerResponse::kEndless, false});
  auto res = http::Client(short_limits()).send(limited_get(server.origin(), SIZE_MAX));
  uint64_t seen = 0;
  auto full_disk = [&](std::string_view piece) {
    seen += piece.size();
    if (seen > (4u << 20)) throw std::runtime_error("No space left on device");
  };
  EXPECT_THROW(
      {
        try {
          res->read_body_to(full_disk);
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "No space left on device");
          EXPECT_EQ(dynamic_cast<const http::Error*>(&e), nullptr);
          throw;
        }
      },
      std::runtime_error);
  EXPECT_LT(server.filler_bytes_sent(), kBufferedAtMost);
}

TEST(HttpStream, CancellationEndsADownloadInFlight) {
  LoopbackServer server(FillerResponse{200, FillerResponse::kEndless, false});
  http::Cancellation group;
  http::ClientOptions options = short_limits(&group);
  options.limits.body = 60s;
  auto res = http::Client(options).send(limited_get(server.origin(), SIZE_MAX));
  std::thread canceller;
  auto cancel_once_flowing = [&](std::string_view) {
    if (!canceller.joinable()) canceller = std::thread([&] { group.cancel(); });
  };
  try {
    res->read_body_to(cancel_once_flowing);
    ADD_FAILURE() << "not cancelled";
  } catch (const http::Error& e) {
    EXPECT_EQ(e.stage(), http::Error::Stage::Cancelled);
  }
  canceller.join();
}

TEST(HttpStream, AnEmptyOrHeadOnlyAnswerHandsOverNothing) {
  LoopbackServer server([](const ReceivedRequest&) {
    return CannedResponse{204, {}, "", {}, false};
  });
  http::Client client(short_limits());
  Tally tally;
  EXPECT_EQ(client.send(limited_get(server.origin(), 10))->read_body_to(tally.sink()), 0u);
  http::Request head = limited_get(server.origin(), 10);
  head.method = "HEAD";
  EXPECT_EQ(client.send(head)->read_body_to(tally.sink()), 0u);
  EXPECT_EQ(tally.pieces, 0);
}

}  // namespace
}  // namespace kv
