// Version precedence decides whether an update is offered at all.
#include <gtest/gtest.h>

#include "src/updates/version.hpp"

namespace kv::updates {
namespace {

int order(const char* a, const char* b) {
  auto va = parse_version(a), vb = parse_version(b);
  EXPECT_TRUE(va && vb) << a << " / " << b;
  return compare_versions(*va, *vb);
}

TEST(UpdateVersion, PrecedenceFollowsSemanticVersioning) {
  // Each pair: the first comes before the second.
  const std::pair<const char*, const char*> ascending[] = {
      {"0.5.0-qor.1", "0.5.0"},          // the release after its pre-release
      {"0.5.0-qor.1", "0.5.0-qor.2"},
      {"0.5.0-qor.9", "0.5.0-qor.10"},   // numbers compare as numbers
      {"0.5.0-qor.1", "0.5.0-qor.1.1"},  // more identifiers come after
      {"0.5.0-1", "0.5.0-alpha"},        // numeric before alphanumeric
      {"0.5.0-alpha", "0.5.0-beta"},
      {"0.5.0-Z", "0.5.0-a"},            // ASCII order
      {"0.5.0", "0.5.1"},
      {"0.9.9", "0.10.0"},
      {"1.99.99", "2.0.0"},
      {"18446744073709551615.0.0", "18446744073709551616.0.0"},  // no overflow
  };
  for (const auto& [low, high] : ascending) {
    EXPECT_LT(order(low, high), 0) << low << " < " << high;
    EXPECT_GT(order(high, low), 0) << high << " > " << low;
  }
  for (const auto& [a, b] : std::initializer_list<std::pair<const char*, const char*>>{
           {"0.5.0-qor.1", "0.5.0-qor.1"}, {"1.0.0+build.1", "1.0.0+build.2"}, {"1.0.0", "1.0.0+x"}})
    EXPECT_EQ(order(a, b), 0) << a << " = " << b;
}

TEST(UpdateVersion, OnlySemanticVersionsAreRead) {
  for (const char* ok : {"0.5.0-qor.1", "1.2.3", "1.0.0-alpha.beta", "1.0.0+build.7", "10.20.30", "1.0.0-x-y"})
    EXPECT_TRUE(parse_version(ok)) << ok;
  for (const char* no : {"", "0.5", "1.2.3.4", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "v1.0.0",
                         "1.0.0+", "1.0.0+a..b", " 1.0.0", "1.0.0 ", "1.0.0-é", "-1.0.0", "1..0"})
    EXPECT_FALSE(parse_version(no)) << no;
}

}  // namespace
}  // namespace kv::updates
