/*
 * Builds the error objects of the project commands, pairing each kind with its sentence. Fixed
 * sentences come from one switch; the two that depend on runtime data are put together by their
 * own factory functions.
 */
#include "src/commands/projects/project_error.hpp"

namespace kv {
namespace {

const char* display_text(ProjectError::Kind kind) {
  using Kind = ProjectError::Kind;
  // There is no default case, so compilers can warn when a new kind has no sentence.
  switch (kind) {
    case Kind::NotFound: return "项目不存在";
    case Kind::Archived: return "已归档项目不可修改，请先重新激活";
    case Kind::HasTasks: return "项目内存在任务，无法删除（请先删除或移出全部任务）";
    case Kind::LastProject: return "项目列表至少保留一个项目，无法删除最后一个项目";
    case Kind::EmptyName: return "项目名称不能为空";
    case Kind::InvalidDirection: return "无效的移动方向（仅支持 up / down）";
    case Kind::InvalidLaunchDate: return "上线日期格式无效（应为 YYYY-MM-DD）";
    case Kind::NotLive: return "仅已上线项目可修改上线日期";
    // These two get their text from core_exists and database; built from the kind alone they would
    // show an empty sentence.
    case Kind::CoreExists:
    case Kind::Database: break;
  }
  return "";
}

}  // namespace

ProjectError::ProjectError(Kind kind) : CommandError(display_text(kind)), kind_(kind) {}

ProjectError ProjectError::core_exists(const std::string& core_project_name) {
  return ProjectError(Kind::CoreExists,
                      "已存在核心项目「" + core_project_name + "」，请先取消该项目的核心标记");
}

ProjectError ProjectError::database(const db::SqliteError& error) {
  return ProjectError(Kind::Database, std::string("数据库错误: ") + error.what());
}

}  // namespace kv
