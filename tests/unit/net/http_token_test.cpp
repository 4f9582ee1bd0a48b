/*
 * Checks which strings is_token accepts as HTTP methods and header names.
 */
#include "src/net/http_token.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kv::http {
namespace {

TEST(HttpToken, MethodsAndHeaderNamesMustBeTokens) {
  struct Case {
    const char* text;
    bool token;
  };
  // Letter case doesn't matter; empty text, spaces, line ends, parentheses and non-ASCII bytes are
  // refused.
  const std::vector<Case> cases = {{"PUT", true},       {"put", true},   {"X-Upload-Token", true},
                                   {"", false},         {"P UT", false}, {"PUT\r\n", false},
                                   {"x(y)", false},     {"caf\xc3\xa9", false}};
  for (const Case& c : cases) EXPECT_EQ(is_token(c.text), c.token) << c.text;
}

}  // namespace
}  // namespace kv::http
