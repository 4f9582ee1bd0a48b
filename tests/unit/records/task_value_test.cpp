#include <gtest/gtest.h>

#include <optional>

#include "src/db/row_ops.hpp"
#include "src/records/task.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// The one table of value texts and weights, read back by every reader that
// builds on it: the parser, the JSON reader and the row reader.
struct ValueCase {
  const char* text;
  std::optional<TaskValue> value;
  double weight;  // of a known value
};

const ValueCase kCases[] = {
    {"normal", TaskValue::Normal, 1.0},
    {"important", TaskValue::Important, 1.5},
    {"critical", TaskValue::Critical, 2.0},
    {"Normal", std::nullopt, 0},
    {"CRITICAL", std::nullopt, 0},
    {"important ", std::nullopt, 0},
    {" normal", std::nullopt, 0},
    {"", std::nullopt, 0},
    {"urgent", std::nullopt, 0},
};

TEST(TaskValue, ExactlyTheThreeTextsWithTheirWeights) {
  for (const ValueCase& c : kCases) {
    SCOPED_TRACE(c.text);
    std::optional<TaskValue> parsed = parse_task_value(c.text);
    EXPECT_EQ(parsed, c.value);
    if (!parsed) continue;
    EXPECT_STREQ(task_value_text(*parsed), c.text);
    EXPECT_DOUBLE_EQ(task_value_weight(*parsed), c.weight);
  }
}

TEST(TaskValue, TheJsonAndRowReadersRefuseWhatTheParserRefuses) {
  test::TempDir dir;
  auto conn = test::open_test_db(dir.path() / "done.db");
  // The schema's own check would refuse the unknown texts first.
  conn.execute_batch("PRAGMA ignore_check_constraints = ON");
  int n = 0;
  for (const ValueCase& c : kCases) {
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_EQ(read_task_value(Json(c.text)), *c.value);
    } else {
      EXPECT_THROW(read_task_value(Json(c.text)), JsonReadError);
    }
    std::string id = "t" + std::to_string(++n);
    conn.execute(
        "INSERT INTO tasks (id, project_id, name, value, score, status, created_at, updated_at) "
        "SELECT ?1, id, 'n', ?2, 10, 'pending', 'c', 'u' FROM projects",
        {id, std::string(c.text)});
    auto read = [&] {
      return db::query_one<Task>(conn, "SELECT * FROM tasks WHERE id = ?1", {id}, task_from_row);
    };
    if (c.value) {
      EXPECT_DOUBLE_EQ(read().actual_score, 10 * c.weight);
    } else {
      try {
        read();
        ADD_FAILURE() << "the row was read";
      } catch (const db::SqliteError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("invalid task value: ") + c.text);
      }
    }
  }
}

}  // namespace
}  // namespace kv
