#include "src/formats/json_cursor.hpp"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(JsonCursor, ReadsBooleansAndNothingElseAsOne) {
  const struct {
    const char* text;
    const char* outcome;
  } cases[] = {
      {"true", "true"},
      {" false ", "false"},
      {"null", "invalid type: null, expected a boolean at line 1 column 4"},
      {"1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
      {"\"true\"", "invalid type: string \"true\", expected a boolean at line 1 column 6"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    std::string outcome;
    try {
      JsonCursor cursor(c.text);
      outcome = cursor.read_bool() ? "true" : "false";
      cursor.finish();
    } catch (const JsonCursorError& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

// The streaming reader and the tree share one core: a record's fault reads
// in the same words from both, the stream placing it after them, and it is
// caught as the core's error.
TEST(JsonCursor, ARecordsFaultReadsInTheCoresWords) {
  const RecordShape shape{"Pair", {"a", "b"}, {true, false}, 1};
  for (const char* text : {R"({"b": 1})", R"({"a": 1, "a": 2})", R"("x")", "true", "[]"}) {
    std::string tree;
    try {
      read_record(parse_json(text, true), shape, [](size_t, const Json&) {});
    } catch (const JsonReadError& e) {
      tree = e.what();
    }
    std::string stream;
    try {
      JsonCursor cursor(text);
      cursor.read_record(shape, [&](size_t) { cursor.read_i64(); });
      cursor.finish();
    } catch (const JsonReadError& e) {
      stream = e.what();
    }
    EXPECT_FALSE(tree.empty()) << text;
    EXPECT_TRUE(stream.starts_with(tree + " at line 1 column ")) << text << ": " << stream;
  }
}

}  // namespace
}  // namespace kv
