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

}  // namespace
}  // namespace kv
