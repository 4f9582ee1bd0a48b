#pragma once
// The two read commands on projects: the list with total scores, and one
// project with its pending tasks and its done tasks grouped by day.
#include <string>
#include <vector>

#include "src/records/project.hpp"
#include "src/commands/projects/project_error.hpp"
#include "src/db/db.hpp"
#include "src/records/task.hpp"

namespace kv {

// One day of a project's done tasks. A project can hold thousands of tasks,
// so its task lists are kept in the page's form as they are read.
struct DoneGroup {
  std::string date;  // "YYYY-MM-DD", or empty for tasks without a completion time
  Json tasks = Json::array();
  double score = 0;  // sum of the tasks' actual scores
};

struct ProjectDetail {
  Project project;
  Json pending_tasks = Json::array();
  std::vector<DoneGroup> done_groups;
};

// Taken by value: the task lists are moved into the reply.
Json to_json(DoneGroup group);
Json to_json(ProjectDetail detail);

// Projects in the user's order with the core project first, each with its
// total score. Fails with ProjectError.
std::vector<Project> list_projects(db::Db& db, bool include_archived);

ProjectDetail get_project_detail(db::Db& db, const std::string& id);

}  // namespace kv
