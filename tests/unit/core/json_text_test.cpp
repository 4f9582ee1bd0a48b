#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "src/core/json.hpp"
#include "src/core/json_text.hpp"

namespace kv {
namespace {

// The pieces must write exactly what Json::dump() writes in ASCII alone: a
// list written with them is handed to the page in place of a dumped tree.
TEST(JsonTextTest, StringsAreWrittenAsJsonDumpsThem) {
  std::string every_control;
  for (int c = 0; c < 0x20; ++c) every_control += static_cast<char>(c);
  const std::string cases[] = {
      "",
      "plain",
      "say \"hi\"",
      "back\\slash \\\" mixed",
      every_control,
      "tab\tnew line\ncarriage\rform\fbell\x07 delete\x7f",
      std::string("nul\0inside", 10),
      "写周报 🚀 e\u0301 \u2028 \uFEFF",
      "\"",
      "\\",
      "ends with escape\n",
  };
  for (const std::string& text : cases) {
    std::string out = "x";
    append_json_string(out, text);
    EXPECT_EQ(out, "x" + Json(text).dump(-1, ' ', true)) << Json(text).dump();
  }
}

TEST(JsonTextTest, NumbersAreWrittenAsJsonDumpsThem) {
  const std::int64_t integers[] = {0, 1, -1, 45, 1'000'000'007,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t n : integers) {
    std::string out;
    append_json_number(out, n);
    EXPECT_EQ(out, Json(n).dump());
  }
  const double floats[] = {0.0, -0.0, 45.0, 49.5, 0.1, 1.0 / 3.0, 1e20, 1.5e300, 2.5e-7,
                           static_cast<double>(std::numeric_limits<std::int64_t>::max()) * 2.0,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double x : floats) {
    std::string out;
    append_json_number(out, x);
    EXPECT_EQ(out, Json(x).dump()) << x;
  }
}

// A reply that was not written in ASCII alone is made so before it goes to
// the page; it must still read as the same value.
TEST(JsonTextTest, AsciiOnlyTextReadsBackAsTheSameValue) {
  const Json value = {{"name", "写周报 🚀 e\u0301"}, {"icons", {"🧪", "\u2028", "plain"}},
                      {"quote", "say \"hi\" \\ back"}, {"n", 45}};
  const std::string text = value.dump();
  ASSERT_FALSE(is_ascii(text));
  const std::string ascii = json_ascii_only(text);
  EXPECT_TRUE(is_ascii(ascii));
  EXPECT_EQ(ascii, value.dump(-1, ' ', true));
  EXPECT_EQ(parse_json(ascii), value);
  EXPECT_EQ(json_ascii_only("[1,\"a\"]"), "[1,\"a\"]");
}

}  // namespace
}  // namespace kv
