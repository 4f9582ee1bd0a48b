/*
 * Checks the JSON envelope around a command's answer: {"ok":value} for a result, given as a value
 * or as finished JSON text, and {"error":text} for a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/runtime/reply_text.hpp"

namespace kv {
namespace {

struct Case {
  const char* what;
  Json value;
  std::string text;
};

TEST(ReplyTextTest, OkRepliesAreTheValueInItsEnvelopeAsThePageReadsIt) {
  Json ordered = Json::object();
  // Set before alpha on purpose, so output with sorted keys would not match.
  ordered["zeta"] = 1;
  ordered["alpha"] = Json::array({true, nullptr, 2.5});
  const Case cases[] = {
      {"null", nullptr, R"({"ok":null})"},
      {"declared key order", ordered, R"({"ok":{"zeta":1,"alpha":[true,null,2.5]}})"},
      {"text outside ASCII stays as it is", "日本語 ✓", "{\"ok\":\"日本語 ✓\"}"},
      {"quotes and control characters are escaped", "a\"b\n", R"({"ok":"a\"b\n"})"},
      {"invalid UTF-8 becomes U+FFFD", std::string("ab\xff"), "{\"ok\":\"ab\xEF\xBF\xBD\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ok_reply_text(c.value), c.text);
  }
}

TEST(ReplyTextTest, ALargeValueReadsBackEqual) {
  Json tasks = Json::array();
  for (int i = 0; i < 5000; ++i)
    tasks.push_back({{"id", std::to_string(i)}, {"name", "Task " + std::to_string(i)}, {"score", i}});
  // Compares the parsed reply, not its text, so 5000 objects are checked without writing out the
  // expected string.
  EXPECT_EQ(parse_json(ok_reply_text(tasks)), Json({{"ok", tasks}}));
}

TEST(ReplyTextTest, AValueWrittenAsTextGetsTheSameEnvelope) {
  Json value = Json::array({Json::object({{"id", "a"}}), 2.5, "x"});
  // Both ways must give the same bytes, so the page cannot tell which one made the reply.
  EXPECT_EQ(ok_reply_from_text(value.dump()), ok_reply_text(value));
  EXPECT_EQ(ok_reply_from_text("[]"), R"({"ok":[]})");
}

TEST(ReplyTextTest, ErrorRepliesCarryTheOneText) {
  EXPECT_EQ(error_reply_text("name is required"), R"({"error":"name is required"})");
  // Quotes in the message are escaped, which keeps the reply valid JSON.
  EXPECT_EQ(error_reply_text("say \"hi\""), R"({"error":"say \"hi\""})");
}

}  // namespace
}  // namespace kv
