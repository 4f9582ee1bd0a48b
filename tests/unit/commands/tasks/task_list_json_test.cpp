#include <gtest/gtest.h>

#include "src/commands/tasks/task_list_json.hpp"

namespace kv {
namespace {

// The list builder moves members for speed; what it writes must stay exactly
// what to_json writes for each task.
TEST(TaskListJson, EqualsToJsonOfEachTaskKeyOrderIncluded) {
  Task pending{"t1", "p1", "写周报", "", TaskValue::Important, 30, TaskStatus::Pending,
               "2025-03-01T09:30:00+08:00", "2025-03-01T09:30:00+08:00", std::nullopt, 45.0,
               std::nullopt, std::nullopt};
  Task done = pending;
  done.id = "t2";
  done.status = TaskStatus::Done;
  done.value = TaskValue::Critical;
  done.completed_at = "2025-03-02T10:00:00+08:00";
  done.actual_score = 60.0;
  done.project_name = "默认项目";
  done.project_icon = "📁";

  std::vector<Task> tasks = {pending, done};
  Json expected = Json::array({to_json(pending), to_json(done)});
  Json got = tasks_to_json(tasks);
  EXPECT_EQ(got.dump(), expected.dump());
  EXPECT_EQ(tasks_to_json({}).dump(), "[]");
}

}  // namespace
}  // namespace kv
