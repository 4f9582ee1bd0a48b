#include <gtest/gtest.h>

#include <string>

#include "src/formats/deflate64.hpp"

namespace kv {
namespace {

TEST(Deflate64, RefusesBrokenStreamsAndOversizedOutput) {
  // A stored block of five bytes, then the same with a wrong length check.
  std::string stored("\x01\x05\x00\xfa\xff" "hello", 10);
  auto ok = inflate64(stored, 100);
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.data, "hello");
  auto small = inflate64(stored, 4);
  EXPECT_FALSE(small.ok);
  EXPECT_TRUE(small.too_large);
  std::string bad = stored;
  bad[3] = 0;
  EXPECT_FALSE(inflate64(bad, 100).ok);
  EXPECT_FALSE(inflate64(stored.substr(0, 7), 100).ok);
  EXPECT_FALSE(inflate64(std::string("\x07", 1), 100).ok);  // block type 3
  EXPECT_FALSE(inflate64("", 100).ok);
}

}  // namespace
}  // namespace kv
