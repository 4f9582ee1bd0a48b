/*
 * Checks which download URIs may be saved: data URIs and blobs of the app's own origin, and
 * nothing that was fetched or read from disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/downloads.hpp"

namespace kv::shell {
namespace {

TEST(DownloadsTest, OnlyContentThePageMadeIsSaved) {
  // saved is the expected verdict for uri.
  struct Case {
    std::string uri;
    bool saved;
  };
  const Case cases[] = {
      {"blob:kvapp://localhost/2b7f7c1e-5a1d-4c1e-9f00-3f1a2b3c4d5e", true},
      {"data:text/plain;charset=utf-8,hello", true},
      {"data:,", true},
      // Another origin's blob, however close its name.
      {"blob:kvapp://localhost.example.com/2b7f7c1e", false},
      {"blob:kvapp://localhostx/2b7f7c1e", false},
      {"blob:kvapp://localhost", false},
      {"blob:http://127.0.0.1:9/2b7f7c1e", false},
      {"blob:null/2b7f7c1e", false},
      // The app's own files and anything fetched from elsewhere.
      {"kvapp://localhost/index.html", false},
      {"https://example.com/setup.exe", false},
      {"file:///etc/passwd", false},
      {"", false},
      {" data:,x", false},
  };
  // Verdicts go by the start of the text: "data:," passes without content, while a leading space
  // or a missing slash after the blob's origin fails.
  for (const auto& c : cases) EXPECT_EQ(is_page_made_download(c.uri), c.saved) << c.uri;
}

}  // namespace
}  // namespace kv::shell
