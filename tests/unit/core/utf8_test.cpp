#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/utf8.hpp"

namespace kv {
namespace {

TEST(Utf8, ValidatorAcceptsOnlyWellFormedText) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii past the eight-byte fast path", true},
      {"中文 and ✓ and \xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},                  // U+10FFFF
      {"12345678\xFF", false},                     // after an ASCII run
      {"\xC0\xAF", false},                         // overlong "/"
      {"\xE0\x80\xAF", false},                     // overlong again
      {"\xED\xA0\x80", false},                     // a surrogate
      {"\xF4\x90\x80\x80", false},                 // past U+10FFFF
      {"\xE4\xB8", false},                         // cut short
      {"\x80", false},                             // a lone continuation
      {std::string("nul\0inside", 10), true}};     // NUL is a character
  for (const Case& c : cases) EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyDecodingReplacesEachBrokenSequenceOnce) {
  EXPECT_EQ(utf8::decode_lossy("a\xFF\xFE" "b"), "a\uFFFD\uFFFDb");
  // A cut sequence is one broken sequence, however many bytes it had.
  EXPECT_EQ(utf8::decode_lossy("x\xE4\xB8"), "x\uFFFD");
  EXPECT_EQ(utf8::decode_lossy("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(utf8::decode_lossy("中文"), "中文");
}

TEST(Utf8, FirstCharsCountsCodePoints) {
  EXPECT_EQ(utf8::first_chars("中文字", 2), "中文");
  EXPECT_EQ(utf8::first_chars("ab", 5), "ab");
  EXPECT_EQ(utf8::first_chars("ab", 0), "");
  // One for each code point, whatever its length in bytes (1 to 4).
  EXPECT_EQ(utf8::char_count(""), 0u);
  EXPECT_EQ(utf8::char_count("ab"), 2u);
  EXPECT_EQ(utf8::char_count("é中😀a"), 4u);
  EXPECT_EQ(utf8::char_count("👍🏽"), 2u);  // a character of two code points counts both
}

}  // namespace
}  // namespace kv
