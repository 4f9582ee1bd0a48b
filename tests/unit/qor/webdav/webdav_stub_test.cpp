// The WebDAV client against a scripted server, for what a real one will not
// do on demand: the exact requests on the wire, every status, redirects to
// another origin, a server that stalls, a reply that never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/qor/errors/qor_error.hpp"
#include "src/qor/webdav/webdav_client.hpp"
#include "tests/unit/qor/webdav/webdav_outcome.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv::qor {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::LoopbackServer;
using test::ReceivedRequest;
using Names = std::vector<std::string>;

const std::string kJan1 = "Kelvarion-backup-20240101-080000.zip.enc";
const std::string kJan2 = "Kelvarion-backup-20240102-080000.zip.enc";

using webdav_test::outcome;

LoopbackServer answering(int status, std::string body = {}) {
  return LoopbackServer([status, body](const ReceivedRequest&) {
    return CannedResponse{status, {}, body, {}, false};
  });
}

WebdavOptions short_limit() {
  WebdavOptions o;
  o.request_limit = 500ms;
  return o;
}

TEST(WebdavClientSetUp, RefusesFolderUrlsWithoutHttpOrHttps) {
  const char* refused[] = {"", "   ", "///", "http://", "https:///", "HTTP://host/dav",
                           "Https://host/dav", "ftp://host/dav", "host/dav", "\u3000"};
  for (const char* url : refused) {
    EXPECT_EQ(outcome([&] { WebdavClient(url, "u", "p"); }), "webdav.invalid_url") << url;
  }
  struct Case {
    const char* url;
    const char* base;
  };
  const Case kept[] = {
      {"  http://host/dav///", "http://host/dav"},
      {"\u3000https://host/remote.php/dav/files/me/\u3000", "https://host/remote.php/dav/files/me"},
      {"http://h", "http://h"},
  };
  for (const Case& c : kept) EXPECT_EQ(WebdavClient(c.url, "u", "p").base_url(), c.base) << c.url;
  EXPECT_EQ(WebdavClient("http://h/dav/", "u", "p").file_url(kJan1), "http://h/dav/" + kJan1);
  EXPECT_EQ(WebdavClient("http://h/dav", "u", "p").file_url("a b/ü?#%.txt"),
            "http://h/dav/a%20b%2F%C3%BC%3F%23%25.txt");
}

TEST(WebdavClientSetUp, AUrlTheHttpLayerCannotReadFailsAtItsFirstRequest) {
  const WebdavClient dav("http://bad host/dav", "u", "p");
  const std::string failure = outcome([&] { dav.check_folder(); });
  EXPECT_EQ(failure.rfind("webdav.network: ", 0), 0u) << failure;
}

TEST(WebdavRequests, GoOnTheWireAsTheProtocolHasThem) {
  LoopbackServer server = answering(201);
  const WebdavClient dav(server.origin() + "/dav/kv/", "  alice  ", " pass word ");
  dav.create_folder();
  dav.check_folder();
  dav.upload(kJan1, "sealed");
  dav.remove(kJan1);
  dav.download(kJan1);

  const std::vector<ReceivedRequest> got = server.requests();
  ASSERT_EQ(got.size(), 5u);
  const std::string propfind_body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>";
  EXPECT_EQ(propfind_body.size(), 113u);
  struct Expected {
    const char* method;
    std::string target;
    std::string body;
    std::optional<std::string> depth;
  };
  const Expected expected[] = {
      {"MKCOL", "/dav/kv", "", std::nullopt},
      {"PROPFIND", "/dav/kv", propfind_body, "0"},
      {"PUT", "/dav/kv/" + kJan1, "sealed", std::nullopt},
      {"DELETE", "/dav/kv/" + kJan1, "", std::nullopt},
      {"GET", "/dav/kv/" + kJan1, "", std::nullopt},
  };
  for (size_t i = 0; i < got.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(got[i].method, e.method);
    EXPECT_EQ(got[i].target, e.target) << e.method;
    EXPECT_EQ(got[i].body, e.body) << e.method;
    EXPECT_EQ(got[i].header("Depth"), e.depth) << e.method;
    // "alice: pass word " in Base64: the user name trimmed, the password not.
    EXPECT_EQ(got[i].header("Authorization"), "Basic YWxpY2U6IHBhc3Mgd29yZCA=") << e.method;
  }
  EXPECT_EQ(got[1].header("Content-Type"), "application/xml");
}

TEST(WebdavRequests, TheListingAsksForDepthOneAndSortsNewestFirst) {
  const std::string reply =
      "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
      "<d:response><d:href>/dav/kv/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
      "</d:resourcetype></d:prop></d:propstat></d:response>"
      "<d:response><d:href>/dav/kv/" + kJan1 + "</d:href></d:response>"
      "<d:response><d:href>/dav/kv/notes.txt</d:href></d:response>"
      "<d:response><d:href>/dav/kv/" + kJan2 + "</d:href></d:response>"
      "<d:response><d:href>/dav/kv/" + kJan1 + "</d:href></d:response>"
      "<d:response><d:href>/dav/kv/kelvarion-backup-20991231-000000.zip.enc</d:href></d:response>"
      "</d:multistatus>";
  LoopbackServer server = answering(207, reply);
  const WebdavClient dav(server.origin() + "/dav/kv", "u", "p");
  EXPECT_EQ(dav.list_backups(), (Names{kJan2, kJan1, kJan1}));
  const ReceivedRequest got = server.requests().at(0);
  EXPECT_EQ(got.method, "PROPFIND");
  EXPECT_EQ(got.target, "/dav/kv");
  EXPECT_EQ(got.header("Depth"), "1");
}

TEST(WebdavRequests, StatusesBecomeTheirKeys) {
  struct Case {
    int status;
    const char* create;  // MKCOL
    const char* other;   // every other request
  };
  const Case cases[] = {
      {200, "ok", "ok"},
      {201, "ok", "ok"},
      {204, "ok", "ok"},
      {207, "ok", "ok"},
      {401, "webdav.auth_failed", "webdav.auth_failed"},
      {403, "webdav.auth_failed", "webdav.auth_failed"},
      {404, "webdav.not_found", "webdav.not_found"},
      {405, "ok", "webdav.status: 405 Method Not Allowed"},
      {409, "webdav.status: 409 Conflict", "webdav.status: 409 Conflict"},
      {500, "webdav.status: 500 Internal Server Error", "webdav.status: 500 Internal Server Error"},
      {507, "webdav.status: 507 Insufficient Storage", "webdav.status: 507 Insufficient Storage"},
      {599, "webdav.status: 599 <unknown status code>", "webdav.status: 599 <unknown status code>"},
  };
  for (const Case& c : cases) {
    LoopbackServer server = answering(c.status);
    const WebdavClient dav(server.origin() + "/dav", "u", "p");
    EXPECT_EQ(outcome([&] { dav.create_folder(); }), c.create) << c.status;
    EXPECT_EQ(outcome([&] { dav.check_folder(); }), c.other) << c.status;
    EXPECT_EQ(outcome([&] { dav.list_backups(); }), c.other) << c.status;
    EXPECT_EQ(outcome([&] { dav.upload(kJan1, "x"); }), c.other) << c.status;
    EXPECT_EQ(outcome([&] { dav.download(kJan1); }), c.other) << c.status;
    // Deleting what is gone already is done.
    EXPECT_EQ(outcome([&] { dav.remove(kJan1); }), c.status == 404 ? "ok" : c.other) << c.status;
  }
}

TEST(WebdavRequests, CredentialsStayWithTheFolderOrigin) {
  LoopbackServer elsewhere = answering(207, "<d:multistatus xmlns:d=\"DAV:\"/>");
  const std::string target = elsewhere.origin() + "/stolen";
  LoopbackServer folder([&](const ReceivedRequest& r) {
    if (r.target.starts_with("/moved")) return CannedResponse{207, {}, "", {}, false};
    if (r.target == "/dav/same") return CannedResponse{307, {{"Location", "/moved"}}, "", {}, false};
    return CannedResponse{307, {{"Location", target}}, "", {}, false};
  });
  // Another port on the same host is another origin: a 307 there would
  // carry the upload and the password along, so it is not followed at all.
  const WebdavClient away(folder.origin() + "/dav/away", "u", "secret");
  EXPECT_EQ(outcome([&] { away.list_backups(); }),
            "webdav.network: refused redirect: a 307 to another origin would repeat the PROPFIND there");
  EXPECT_EQ(outcome([&] { away.upload(kJan1, "sealed"); }),
            "webdav.network: refused redirect: a 307 to another origin would repeat the PUT there");
  EXPECT_EQ(elsewhere.request_count(), 0u);
  for (const ReceivedRequest& r : elsewhere.requests()) {
    EXPECT_FALSE(r.header("Authorization").has_value()) << r.method;
  }
  // Within the origin, the credentials go along.
  const WebdavClient same(folder.origin() + "/dav/same", "u", "secret");
  same.check_folder();
  const ReceivedRequest last = folder.requests().back();
  EXPECT_EQ(last.target, "/moved");
  EXPECT_EQ(last.header("Authorization"), "Basic dTpzZWNyZXQ=");
}

TEST(WebdavLimits, AStalledServerEndsAtTheRequestLimit) {
  LoopbackServer silent([](const ReceivedRequest&) {
    return CannedResponse{207, {}, "late", 30s, false};
  });
  const WebdavClient dav(silent.origin() + "/dav", "u", "p", short_limit());
  EXPECT_EQ(outcome([&] { dav.list_backups(); }),
            "webdav.network: operation timed out: request not complete within 500 ms");

  LoopbackServer half([](const ReceivedRequest&) {
    return CannedResponse{207, {}, std::string(4000, ' '), {}, true};
  });
  const WebdavClient slow(half.origin() + "/dav", "u", "p", short_limit());
  // The limit covers the body too, not only the wait for the head.
  EXPECT_EQ(outcome([&] { slow.list_backups(); }),
            "webdav.network: operation timed out: request not complete within 500 ms");
}

TEST(WebdavLimits, ARunDeadlineBoundsEveryRequestOfTheRun) {
  LoopbackServer silent([](const ReceivedRequest&) {
    return CannedResponse{201, {}, "", 30s, false};
  });
  WebdavOptions options;  // a minute for each request ...
  options.run_deadline = std::chrono::steady_clock::now() + 300ms;  // ... but the run ends first
  const WebdavClient dav(silent.origin() + "/dav", "u", "p", options);
  const std::string failure = outcome([&] { dav.upload(kJan1, "sealed"); });
  EXPECT_EQ(failure.rfind("webdav.network: operation timed out: request not complete within ", 0), 0u)
      << failure;
  // Once the run's time is up, nothing more is sent.
  EXPECT_NE(outcome([&] { dav.remove(kJan1); }), "ok");
  EXPECT_EQ(silent.request_count(), 1u);
}

TEST(WebdavLimits, AHugeListingIsRefusedWithoutBeingRead) {
  for (bool announce : {true, false}) {
    LoopbackServer server(test::FillerResponse{207, 1ull << 30, announce});
    const WebdavClient dav(server.origin() + "/dav", "u", "p");
    EXPECT_EQ(outcome([&] { dav.list_backups(); }),
              "webdav.network: response body larger than 16 MiB");
    EXPECT_LT(server.filler_bytes_sent(), 64u << 20);
  }
  // A download's cap is its caller's.
  LoopbackServer server(test::FillerResponse{200, 4096, true});
  const WebdavClient dav(server.origin() + "/dav", "u", "p");
  EXPECT_EQ(outcome([&] { dav.download(kJan1, 4095); }),
            "webdav.network: response body larger than 4095 bytes");
  EXPECT_EQ(dav.download(kJan1, 4096).size(), 4096u);
}

TEST(WebdavLimits, CancellingTheGroupEndsARequestInFlight) {
  LoopbackServer silent([](const ReceivedRequest&) {
    return CannedResponse{201, {}, "", 30s, false};
  });
  http::Cancellation group;
  WebdavOptions options;
  options.cancellation = &group;
  const WebdavClient dav(silent.origin() + "/dav", "u", "p", options);
  std::thread canceller([&] {
    while (silent.request_count() == 0) std::this_thread::sleep_for(5ms);
    group.cancel();
  });
  EXPECT_EQ(outcome([&] { dav.upload(kJan1, "sealed"); }),
            "webdav.network: request cancelled: the program is shutting down");
  canceller.join();
  EXPECT_EQ(outcome([&] { dav.remove(kJan1); }),
            "webdav.network: request cancelled: the program is shutting down");
  EXPECT_EQ(silent.request_count(), 1u);
}

}  // namespace
}  // namespace kv::qor
