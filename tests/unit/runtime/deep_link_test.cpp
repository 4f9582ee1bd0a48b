/*
 * Checks which program arguments count as deep links, and that forwarding passes just those to the
 * installed handler, in argument order.
 */
#include <gtest/gtest.h>

#include "src/runtime/deep_link.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

TEST(DeepLinkTest, OnlyTheExactTwelveBytePrefixCounts) {
  struct Case {
    const char* arg;
    bool link;
  };
  // The scheme and its "://" make 12 bytes, and nothing need follow them. "kelvarion:/" stops at
  // 11, a leading space shifts the prefix, and upper case does not match.
  for (const Case& c : std::vector<Case>{{"kelvarion://", true},
                                         {"kelvarion://signin?tt=abc", true},
                                         {"kelvarion:/", false},
                                         {"KELVARION://signin", false},
                                         {"Kelvarion://x", false},
                                         {" kelvarion://x", false},
                                         {"/usr/bin/kelvarion", false},
                                         {"", false}})
    EXPECT_EQ(is_deep_link(c.arg), c.link) << c.arg;
}

TEST(DeepLinkTest, ForwardingHandsOnTheLinksInOrder) {
  std::vector<std::string> seen;
  set_deep_link_handler([&](AppHandle&, const std::string& url) { seen.push_back(url); });
  test::FakeApp app;
  forward_deep_link_args(app, {"/usr/bin/kelvarion", "kelvarion://b", "x", "kelvarion://a"});
  forward_deep_link_args(app, {"/usr/bin/kelvarion"});
  // The handler refers to the local vector, so it is cleared before that vector goes out of scope.
  set_deep_link_handler(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"kelvarion://b", "kelvarion://a"}));
}

}  // namespace
}  // namespace kv
