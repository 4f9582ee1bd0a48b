/*
 * Gives each kind of task failure its fixed sentence, and a database failure a prefix plus the
 * database's own message; the kind travels beside the text.
 */
#include "src/commands/tasks/task_error.hpp"

namespace kv {
namespace {

const char* display_text(TaskError::Kind kind) {
  switch (kind) {
    case TaskError::Kind::ProjectMissing: return "项目不存在";
    case TaskError::Kind::ProjectNotOpen: return "目标项目必须处于进行中状态才能添加任务";
    case TaskError::Kind::ProjectArchived: return "项目已归档，无法修改其任务";
    case TaskError::Kind::TaskMissing: return "任务不存在";
    case TaskError::Kind::EmptyName: return "任务名称不能为空";
    case TaskError::Kind::ScoreNotPositive: return "分数必须是正整数";
    case TaskError::Kind::Database: break;
  }
  return "数据库错误: ";
}

}  // namespace

TaskError::TaskError(Kind kind) : CommandError(display_text(kind)), kind_(kind) {}

// This prefix repeats the one in display_text, so a change of wording has to be made in both.
TaskError TaskError::database(const db::SqliteError& error) {
  return TaskError(Kind::Database, std::string("数据库错误: ") + error.what());
}

}  // namespace kv
