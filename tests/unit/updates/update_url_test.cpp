/*
 * Asks is_allowed_update_url about each address twice, with its loopback flag off and then on. An
 * https address passes both times if it has a host, while plain http passes only with the flag on
 * and a loopback host.
 */
#include <gtest/gtest.h>

#include "src/updates/update_url.hpp"

namespace kv::updates {
namespace {

TEST(UpdateUrl, HttpsEverywhereAndPlainHttpOnlyOnLoopbackInATestBuild) {
  struct Case {
    const char* url;
    bool release_build;
    bool test_build;
  };
  const Case cases[] = {
      {"https://updates.example/kelvarion.json", true, true},
      {"HTTPS://updates.example/x", true, true},
      {"https:///no-host", false, false},
      {"http://updates.example/x", false, false},
      {"http://127.0.0.1:8080/x", false, true},
      {"http://127.1.2.3/x", false, true},
      {"http://localhost:9/x", false, true},
      {"http://LOCALHOST/x", false, true},
      {"http://[::1]:8080/x", false, true},
      {"http://[::2]/x", false, false},
      {"http://128.0.0.1/x", false, false},
      {"http://127.0.0.1.example/x", false, false},
      {"http://127.0.0.256/x", false, false},
      {"http://localhost.example/x", false, false},
      {"http://user@127.0.0.1/x", false, false},
      {"http://127.0.0.1@evil.example/x", false, false},
      {"ftp://127.0.0.1/x", false, false},
      {"file:///usr/bin/kelvarion", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_allowed_update_url(c.url, false), c.release_build) << c.url;
    EXPECT_EQ(is_allowed_update_url(c.url, true), c.test_build) << c.url;
  }
}

}  // namespace
}  // namespace kv::updates
