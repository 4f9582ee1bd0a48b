#include "src/commands/analysis/analysis.hpp"

#include <algorithm>

#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/db/db_errors.hpp"

namespace kv {

Json to_json(const ProjectScore& s) {
  // Sized once: growing the map would copy the members already in it.
  Json j(Json::value_t::object);
  j.get_ref<Json::object_t&>().reserve(5);
  j["projectId"] = s.project_id;
  j["projectName"] = s.project_name;
  j["projectIcon"] = s.project_icon;
  j["taskCount"] = s.task_count;
  j["score"] = s.score;
  return j;
}

Json to_json(AnalysisView view) {
  // Sized once, or growing the map would copy the whole task list.
  Json j(Json::value_t::object);
  j.get_ref<Json::object_t&>().reserve(6);
  j["periodKey"] = view.period_key;
  Json tasks(Json::value_t::array);
  tasks.get_ref<Json::array_t&>().reserve(view.tasks.size());
  for (Task& t : view.tasks) tasks.push_back(moved_task_json(t));
  j["tasks"] = std::move(tasks);
  j["totalScore"] = view.total_score;
  j["taskCount"] = view.task_count;
  Json by_project = Json::array();
  for (const auto& s : view.by_project) by_project.push_back(to_json(s));
  j["byProject"] = std::move(by_project);
  j["report"] = view.report ? to_json(*view.report) : Json(nullptr);
  return j;
}

std::vector<ProjectScore> project_scores(const std::vector<Task>& tasks) {
  std::vector<ProjectScore> entries;
  for (const auto& task : tasks) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const ProjectScore& e) { return e.project_id == task.project_id; });
    if (it != entries.end()) {
      it->task_count += 1;
      it->score += task.actual_score;
      continue;
    }
    entries.push_back({task.project_id, task.project_name.value_or(""),
                       task.project_icon.value_or(""), 1, task.actual_score});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ProjectScore& a, const ProjectScore& b) { return a.score > b.score; });
  return entries;
}

AnalysisView get_analysis(db::Db& state, AnalysisPeriod period) {
  auto lock = state.lock();
  auto database_error = [](const db::SqliteError& e) { return db::DbError::sqlite(e.what()); };
  return db::with_db_errors(database_error, [&] {
    AnalysisView view;
    view.period_key = period_key(period);
    view.tasks = query_period_tasks(lock.conn(), period);
    view.by_project = project_scores(view.tasks);
    for (const auto& task : view.tasks) view.total_score += task.actual_score;
    view.task_count = static_cast<std::int64_t>(view.tasks.size());
    view.report = read_period_report(lock.conn(), period, view.period_key);
    return view;
  });
}

}  // namespace kv
