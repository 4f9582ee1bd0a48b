/*
 * Independent checks of the basic helpers: Unicode trimming, local timestamps, random UUIDs,
 * loading functions from a shared library at run time, and strict JSON reading. Most go through
 * small tables of inputs and expected results, and the failure cases also pin the wording of
 * several error messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "src/core/clock.hpp"
#include "src/core/json.hpp"
#include "src/core/runtime_library.hpp"
#include "src/core/text.hpp"
#include "src/core/uuid.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

TEST(Trim, FollowsUnicodeWhiteSpace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  task  ", "task"},
      {"\u3000任务\u3000", "任务"},        // ideographic space
      {"\u00A0\u2003x y\u2029", "x y"},    // no-break, em space, paragraph separator
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not White_Space
      {" \t\r\n ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode(c.in), c.out) << c.in;
}

TEST(Clock, Rfc3339UsesLocalOffsetAndWholeSeconds) {
  struct Case {
    const char* tz;
    const char* expected;
  } cases[] = {
      {"UTC", "2025-03-01T01:30:05+00:00"},
      {"Asia/Shanghai", "2025-03-01T09:30:05+08:00"},
      {"America/St_Johns", "2025-02-28T22:00:05-03:30"},
  };
  // 01:30:05.999 UTC. The 999 milliseconds must be cut off, not rounded up to :06, and the -03:30
  // zone moves the result to 22:00:05 on the previous day.
  auto instant = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{1} +
                 std::chrono::minutes{30} + std::chrono::seconds{5} +
                 std::chrono::milliseconds{999};
  for (const auto& c : cases) {
    // Zone and clock are set anew inside the loop, so each case formats the same instant under its
    // own offset.
    test::ScopedTimeZone tz(c.tz);
    test::ScopedClock clock(instant);
    EXPECT_EQ(now_rfc3339(), c.expected) << c.tz;
  }
}

TEST(Uuid, IsVersion4AndUnique) {
  // The fixed 4 is the version digit, and [89ab] covers the variant bits, the two top bits being
  // 10.
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::string a = new_uuid_v4(), b = new_uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, b);
}

TEST(RuntimeLibrary, BindsWhatTheLibraryHasAndNamesWhatItLacks) {
  const kv::RuntimeLibrary libc("libc.so.6");
  // Takes its type from the real declaration, so the call below uses the right signature; bind
  // must replace the null pointer first.
  decltype(&::strlen) length = nullptr;
  libc.bind("strlen", length);
  EXPECT_EQ(length("four"), 4u);
  try {
    libc.bind("no_such_function_here", length);
    // FAIL returns from the test, so the catch below sees only what bind threw.
    FAIL() << "a missing function was bound";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "missing no_such_function_here");
  }
  try {
    kv::RuntimeLibrary missing("libkv-not-installed.so.0");
    FAIL() << "a missing library opened";
  } catch (const std::runtime_error& e) {
    // Looks for the library's name only, as the rest of the message is not fixed here.
    EXPECT_NE(std::string(e.what()).find("libkv-not-installed.so.0"), std::string::npos) << e.what();
  }
}

TEST(JsonReader, RefusesConversionsBetweenTypes) {
  EXPECT_THROW(read_text(Json(5)), JsonReadError);
  EXPECT_THROW(read_text(Json(nullptr)), JsonReadError);
  EXPECT_THROW(read_bool(Json("true")), JsonReadError);
  EXPECT_THROW(read_i64(parse_json("5.0")), JsonReadError);
  EXPECT_THROW(read_i64(parse_json("1e3")), JsonReadError);
  // One more than the largest signed 64-bit value, which is accepted two lines below. 5.0 and 1e3
  // are refused although they are whole, because they are written as floating-point numbers.
  EXPECT_THROW(read_i64(parse_json("9223372036854775808")), JsonReadError);
  EXPECT_EQ(read_i64(parse_json("-3")), -3);
  EXPECT_EQ(read_i64(parse_json("9223372036854775807")), INT64_MAX);
  EXPECT_THROW(read_u64(parse_json("-1")), JsonReadError);
  EXPECT_THROW(read_u64(parse_json("1.5")), JsonReadError);
  EXPECT_EQ(read_f64(parse_json("10")), 10.0);
  // A null pointer and a JSON null both read as no value.
  EXPECT_EQ(read_optional_text(nullptr), std::nullopt);
  Json null_value = nullptr;
  EXPECT_EQ(read_optional_text(&null_value), std::nullopt);
}

TEST(JsonReader, DuplicateKeysRefusedOnlyWhenAsked) {
  EXPECT_NO_THROW(parse_json(R"({"a":1,"a":2})"));
  try {
    // The repeated key sits in a nested object, so the check must reach below the top level.
    parse_json(R"({"x":{"a":1,"a":2}})", true);
    FAIL();
  } catch (const JsonReadError& e) {
    EXPECT_STREQ(e.what(), "duplicate field `a`");
  }
  // The same key in two sibling objects is no duplicate; keys are compared within one object.
  EXPECT_NO_THROW(parse_json(R"([{"a":1},{"a":2}])", true));
  EXPECT_THROW(parse_json("{", true), JsonReadError);
}

TEST(JsonReader, VariantNamesTheExpectedTexts) {
  try {
    read_variant(Json("month"), {"today", "week"});
    FAIL();
  } catch (const JsonReadError& e) {
    // The accepted texts are listed in the order the caller gave them.
    EXPECT_STREQ(e.what(), "unknown variant `month`, expected one of `today`, `week`");
  }
}

}  // namespace
}  // namespace kv
