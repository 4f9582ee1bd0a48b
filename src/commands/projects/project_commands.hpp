#pragma once
// The commands that change projects: life cycle (active, live, archived),
// the user's order and the single core mark. Each takes the Db lock after
// its argument checks and fails with ProjectError.
#include <optional>
#include <string>

#include "src/records/project.hpp"
#include "src/commands/projects/project_error.hpp"
#include "src/db/db.hpp"
#include "src/records/command_inputs.hpp"
#include "src/router/app_handle.hpp"

namespace kv {

Project create_project(db::Db& db, const ProjectInput& input);
Project update_project(db::Db& db, const std::string& id, const ProjectInput& input);
void delete_project(db::Db& db, const std::string& id);
// direction: exactly "up" or "down".
void move_project(db::Db& db, const std::string& id, const std::string& direction);
Project archive_project(db::Db& db, const std::string& id);
Project reactivate_project(db::Db& db, const std::string& id);
// date: a "YYYY-MM-DD" text, or absent for now.
Project launch_project(AppHandle& app, db::Db& db, const std::string& id,
                       const std::optional<std::string>& date);
Project unlaunch_project(db::Db& db, const std::string& id);
Project set_launch_date(db::Db& db, const std::string& id, const std::string& date);
Project set_core_project(AppHandle& app, db::Db& db, const std::string& id, bool core);

}  // namespace kv
