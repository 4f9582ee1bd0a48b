#include "src/commands/projects/project_queries.hpp"

#include <unordered_map>

#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/commands/tasks/task_list_json.hpp"

namespace kv {
namespace {

// The first `count` code points of UTF-8 text (all of it when shorter).
std::string first_chars(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// An object with room for `members` keys. The map's entries have const keys,
// so growing it copies every value already in it, task lists included.
Json object_with_room(size_t members) {
  Json j(Json::value_t::object);
  j.get_ref<Json::object_t&>().reserve(members);
  return j;
}

// Sorts tasks read newest first into the detail: pending ones in order, done
// ones by the local date of completion (the first ten characters of
// completed_at).
class TaskGrouper {
 public:
  explicit TaskGrouper(ProjectDetail& detail) : detail_(detail) {}

  void add(Task& task) {
    if (task.status == TaskStatus::Pending) {
      detail_.pending_tasks.push_back(moved_task_json(task));
      return;
    }
    std::string key = task.completed_at ? first_chars(*task.completed_at, 10) : std::string();
    auto [at, is_new] = group_of_.try_emplace(key, detail_.done_groups.size());
    if (is_new) detail_.done_groups.push_back(DoneGroup{std::move(key), Json::array(), 0});
    DoneGroup& group = detail_.done_groups[at->second];
    group.score += task.actual_score;
    group.tasks.push_back(moved_task_json(task));
  }

 private:
  ProjectDetail& detail_;
  // Date → position in done_groups. Tasks arrive newest first, so a date's
  // group is found wherever it stands, not only at the end, in constant time.
  std::unordered_map<std::string, size_t> group_of_;
};

}  // namespace

Json to_json(DoneGroup group) {
  Json j = object_with_room(3);
  j["date"] = std::move(group.date);
  j["tasks"] = std::move(group.tasks);
  j["score"] = group.score;
  return j;
}

Json to_json(ProjectDetail detail) {
  Json j = object_with_room(3);
  j["project"] = to_json(detail.project);
  j["pendingTasks"] = std::move(detail.pending_tasks);
  Json groups(Json::value_t::array);
  groups.get_ref<Json::array_t&>().reserve(detail.done_groups.size());
  for (DoneGroup& group : detail.done_groups) groups.push_back(to_json(std::move(group)));
  j["doneGroups"] = std::move(groups);
  return j;
}

std::vector<Project> list_projects(db::Db& db, bool include_archived) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    std::vector<Project> projects = list_project_rows(conn, include_archived);
    // One pass over every done task gives all totals at once.
    std::unordered_map<std::string, double> totals = done_totals_by_project(conn);
    for (Project& p : projects) {
      auto it = totals.find(p.id);
      p.total_score = it == totals.end() ? 0 : it->second;
    }
    return projects;
  });
}

ProjectDetail get_project_detail(db::Db& db, const std::string& id) {
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  return with_project_db_errors([&] {
    std::optional<Project> project = get_project(conn, id);
    if (!project) throw ProjectError(ProjectError::Kind::NotFound);
    ProjectDetail detail;
    detail.project = std::move(*project);

    TaskGrouper grouper(detail);
    each_project_task(conn, id, [&](Task& task) { grouper.add(task); });
    // The done tasks just read are exactly those project_total_score would
    // read again (a value outside the three has already failed the read), so
    // their sum is the total without a second pass over the project's rows.
    for (const DoneGroup& group : detail.done_groups) detail.project.total_score += group.score;
    return detail;
  });
}

}  // namespace kv
