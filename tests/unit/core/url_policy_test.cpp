#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/url_policy.hpp"

namespace kv {
namespace {

// One rule serves the open_url command, the opener plugin and links the user
// clicks, so each case here holds for all three.
TEST(UrlPolicy, OnlyWebMailAndPhoneLinksLeaveTheApp) {
  const std::vector<std::string> openable = {
      "https://a.b/", "http://a", "mailto:x@y", "tel:1", "https://example.com/a?b",
      "mailto:a@b.c", "tel:+123", "http://127.0.0.1:8080/x?y=1"};
  for (const auto& url : openable) EXPECT_TRUE(is_openable_url(url)) << url;

  const std::vector<std::string> refused = {
      "file:///etc/passwd", "javascript:alert(1)", "kvapp://localhost/", "about:blank",
      "kelvarion://signin?tt=x", "ftp://x", "smb://h/s", "data:text/html,<b>x</b>",
      // Schemes only as the page and the web view write them.
      "HTTPS://example.com", "Tel:+861234567",
      // Nothing after the scheme, or something before it.
      "", "https:", "https://", "mailto", " https://x", "-e https://x", "httpsx://a",
      // No valid URL holds a control character; a launcher could take it as
      // the start of an option.
      "https://example.com\n--help", "http://a\x7f", std::string("http://a\0b", 10)};
  for (const auto& url : refused) EXPECT_FALSE(is_openable_url(url)) << url;
}

}  // namespace
}  // namespace kv
