/*
 * Pins the hex and base64 codecs to exact outputs and exact error texts. The encoders are compared
 * with fixed strings, and the base64 pair is also run as a round trip. The decoders go through one
 * helper that turns a DecodeError into its message, so each faulty input is a row with the text it
 * must give. Where an input has several faults, the rows fix which one is reported.
 */
#include "src/qor/crypto/encoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kv::qor {
namespace {

std::string decode_error(std::string_view text, std::string (*decode)(std::string_view)) {
  try {
    decode(text);
    return "decoded";
  } catch (const DecodeError& e) {
    return e.what();
  }
}

TEST(Hex, EncodesLowerCaseHighNibbleFirst) {
  // The explicit length is needed because the first byte is zero and would otherwise end the
  // string at once.
  EXPECT_EQ(to_hex(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
  EXPECT_EQ(to_hex(""), "");
}

TEST(Hex, DecodesEitherCaseAndNamesTheFirstFault) {
  EXPECT_EQ(from_hex("0fA5ff"), std::string("\x0f\xa5\xff", 3));
  EXPECT_EQ(from_hex("0FA5FF"), from_hex("0fa5ff"));
  // Positions count bytes from zero. The byte c3 is reported as the character U+00C3, whose UTF-8
  // form is c3 83, so the message stays valid UTF-8.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"abc", "Odd number of digits"},
      // Length is judged before any character: an odd text of bad characters.
      {"zzz", "Odd number of digits"},
      {"zz", "Invalid character 'z' at position 0"},
      {"0g", "Invalid character 'g' at position 1"},
      {"00 1", "Invalid character ' ' at position 2"},
      {"00\n1", "Invalid character '\\n' at position 2"},
      {"00'1", "Invalid character '\\'' at position 2"},
      // A byte outside ASCII counts as the character of the same number.
      {"00\xc3\xa9", "Invalid character '\xc3\x83' at position 2"},
      {"0\x7f", "Invalid character '\\u{7f}' at position 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_error(c.text, from_hex), c.error) << c.text;
}

TEST(Base64, EncodesStandardPadded) {
  EXPECT_EQ(to_base64(""), "");
  EXPECT_EQ(to_base64("f"), "Zg==");
  EXPECT_EQ(to_base64("fo"), "Zm8=");
  EXPECT_EQ(to_base64("foo"), "Zm9v");
  // These three bytes split into the six-bit values 62, 63, 62, 63, which are the two symbols that
  // differ in the URL-safe alphabet.
  EXPECT_EQ(to_base64(std::string("\xfb\xff\xbf", 3)), "+/+/");
}

TEST(Base64, DecodesWhatItEncodes) {
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
    EXPECT_EQ(from_base64(to_base64(s)), s) << s;
  EXPECT_EQ(from_base64("+/+/"), std::string("\xfb\xff\xbf", 3));
}

TEST(Base64, RefusesAnythingButCanonicalStandardBase64) {
  // Eighty symbols are valid on their own, so the added line break is the sole fault. The text is
  // then 81 long, yet the symbol is reported and not the length.
  const std::string wrapped(80, 'A');
  // Messages give the decimal value of the offending byte. In "Zh==", h stands for 33, binary
  // 100001, and the low four bits belong to no byte; "Zg==" ends in 100000 and is accepted.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {wrapped + "\n", "Invalid symbol 10, offset 80."},
      {"AAAA\nAAA", "Invalid symbol 10, offset 4."},
      {"AA AA===", "Invalid symbol 32, offset 2."},
      {"Zm9v-_8=", "Invalid symbol 45, offset 4."},
      {"A", "Invalid input length: 1"},
      {"AAAAA", "Invalid input length: 5"},
      {"=", "Invalid symbol 61, offset 0."},
      {"A===", "Invalid symbol 61, offset 1."},
      {"AA=A", "Invalid symbol 61, offset 2."},
      {"AA==AAAA", "Invalid symbol 61, offset 2."},
      {"AAAA=", "Invalid symbol 61, offset 4."},
      // A length that calls for a closing "=" without it.
      {"Zg", "Invalid padding"},
      {"Zm8", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"AAAAAA", "Invalid padding"},
      // Bits below the last byte must be zero.
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_error(c.text, from_base64), c.error) << c.text;
}

}  // namespace
}  // namespace kv::qor
