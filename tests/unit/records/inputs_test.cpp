/*
 * Checks how command arguments become typed inputs and how a stored task becomes a record and then
 * JSON. The input readers take an object or an array in field order, and a failure is a
 * JsonReadError whose text names the key, type, variant or length at fault. The last test goes
 * through a real database: it inserts a row, reads it with task_from_row and writes it with
 * to_json.
 */
#include <gtest/gtest.h>

#include "src/db/row_ops.hpp"
#include "src/records/command_inputs.hpp"
#include "src/records/task.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// An empty result means that the input was accepted, so it fails the comparisons below.
std::string read_error(const char* json) {
  try {
    read_create_task_input(parse_json(json));
  } catch (const JsonReadError& e) {
    return e.what();
  }
  return "";
}

TEST(CreateTaskInput, ReadsObjectAndArrayForms) {
  // The unknown key "foo" is ignored, and the absent description reads as none.
  auto in = read_create_task_input(parse_json(
      R"({"projectId":"p","name":" n ","value":"important","score":30,"foo":1})"));
  EXPECT_EQ(in.project_id, "p");
  EXPECT_EQ(in.name, " n ");  // trimming belongs to the command
  EXPECT_EQ(in.description, std::nullopt);
  EXPECT_EQ(in.value, TaskValue::Important);
  EXPECT_EQ(in.score, 30);

  // An empty description stays distinct from an absent one.
  EXPECT_EQ(read_create_task_input(parse_json(
                R"({"projectId":"p","name":"n","description":"","value":"normal","score":1})"))
                .description,
            "");
  // The null holds the place of the description. The reader sets no lower bound on the score, so
  // -3 is kept.
  EXPECT_EQ(read_create_task_input(parse_json(R"(["p","n",null,"critical",-3])")).score, -3);
  // A value may also be written as an object whose single key is the variant and whose content is
  // null.
  EXPECT_EQ(read_create_task_input(parse_json(R"(["p","n",null,{"critical":null},2])")).value,
            TaskValue::Critical);
}

TEST(CreateTaskInput, FailuresNameTheKey) {
  // Four keys are missing here; the first one in field order is reported.
  EXPECT_EQ(read_error(R"({"description":"d"})"), "missing field `projectId`");
  EXPECT_EQ(read_error(R"({"projectId":"p","name":"n","score":1})"), "missing field `value`");
  // The score must be written as an integer: 5.0 is refused although it is a whole number.
  EXPECT_NE(read_error(R"({"projectId":"p","name":"n","value":"normal","score":5.0})")
                .find("invalid type"),
            std::string::npos);
  EXPECT_NE(read_error(R"({"projectId":"p","name":"n","value":"huge","score":5})")
                .find("unknown variant `huge`"),
            std::string::npos);
  EXPECT_NE(read_error(R"("text")").find("struct CreateTaskInput"), std::string::npos);
  EXPECT_NE(read_error(R"(["p","n"])").find("invalid length"), std::string::npos);
}

TEST(OtherInputs, FollowTheirShapes) {
  auto crop = read_crop_input(parse_json(R"({"sx":10,"sy":1.5,"sw":2,"sh":3})"));
  EXPECT_EQ(crop.sx, 10.0);
  EXPECT_EQ(crop.sy, 1.5);
  auto project = read_project_input(parse_json(R"(["name","📁","desc"])"));
  EXPECT_EQ(project.icon, "📁");
  EXPECT_EQ(project.description, "desc");
  auto cfg = read_set_deepseek_config_input(parse_json(R"({"baseUrl":"u","model":"m"})"));
  EXPECT_EQ(cfg.api_key, std::nullopt);
  EXPECT_EQ(cfg.provider, std::nullopt);
  // The leading null is the key, and the provider at the end may be left out of the array.
  EXPECT_EQ(read_set_deepseek_config_input(parse_json(R"([null,"u","m"])")).model, "m");
  EXPECT_THROW(read_set_deepseek_config_input(parse_json(R"({"model":"m"})")), JsonReadError);
}

TEST(TaskRecord, ReadsRowsAndWritesItsJsonForm) {
  test::TempDir dir;
  auto conn = test::open_test_db(dir.path() / "done.db");
  // Selecting from projects gives the task the id of an existing project.
  conn.execute(
      "INSERT INTO tasks (id, project_id, name, value, score, status, created_at, updated_at) "
      "SELECT 't1', id, 'write', 'important', 30, 'pending', 'c', 'u' FROM projects");
  Task t = db::query_one<Task>(conn, "SELECT * FROM tasks", {}, task_from_row);
  // 30 points times the weight 1.5 of "important" gives 45.
  EXPECT_EQ(t.actual_score, 45.0);
  Json j = to_json(t);
  // The unset completion time is written as null, while the unset project name and icon leave no
  // key at all.
  EXPECT_EQ(j.dump(),
            R"({"id":"t1","projectId":")" + t.project_id +
                R"(","name":"write","description":"","value":"important","score":30,)"
                R"("status":"pending","createdAt":"c","updatedAt":"u","completedAt":null,)"
                R"("actualScore":45.0})");
  // The query on tasks alone fills neither field, so they are set by hand to make the key appear.
  t.project_name = "P";
  t.project_icon = "📁";
  EXPECT_EQ(to_json(t)["projectName"], "P");
}

}  // namespace
}  // namespace kv
