/*
 * Builds the analysis of a period and writes it as JSON. get_analysis reads the tasks and the
 * saved report under one lock and derives the totals and the project ranking from that same task
 * list, so the figures agree with it. analysis_view_text needs no database: it appends the
 * finished view to a single string, piece by piece.
 */
#include "src/commands/analysis/analysis.hpp"

#include <algorithm>

#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/core/json_text.hpp"
#include "src/db/db_errors.hpp"

namespace kv {
namespace {

void append_project_score_json(std::string& out, const ProjectScore& s) {
  JsonObjectText(out)
      .text("projectId", s.project_id)
      .text("projectName", s.project_name)
      .text("projectIcon", s.project_icon)
      .number("taskCount", s.task_count)
      .number("score", s.score)
      .close();
}

void append_report_json(std::string& out, const AnalysisReport& report) {
  JsonObjectText(out)
      .text("periodKey", report.period_key)
      .text("content", report.content)
      .text("createdAt", report.created_at)
      .close();
}

// The comma goes before each item except the first, so an empty list gives "[]" and one item gives
// no comma.
template <typename Item>
void append_json_list(std::string& out, const std::vector<Item>& items,
                      void (*append_item)(std::string&, const Item&)) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_item(out, items[i]);
  }
  out += ']';
}

}  // namespace

std::string analysis_view_text(const AnalysisView& view) {
  // The braces, keys and commas are written by hand. Each fixed piece after the first brings the
  // comma before its key, so a new field must do the same to keep the JSON valid.
  std::string out = "{\"periodKey\":";
  append_json_string(out, view.period_key);
  out += ",\"tasks\":";
  append_json_list(out, view.tasks, append_task_json);
  out += ",\"totalScore\":";
  append_json_number(out, view.total_score);
  out += ",\"taskCount\":";
  append_json_number(out, view.task_count);
  out += ",\"byProject\":";
  append_json_list(out, view.by_project, append_project_score_json);
  out += ",\"report\":";
  if (view.report) append_report_json(out, *view.report);
  else out += "null";
  out += '}';
  return out;
}

// Groups tasks by project id in one pass. The first task of a project supplies its name and icon,
// and later ones only add to count and score: 30 for A, 50 for B and 40 for A give A 70 with two
// tasks, then B 50 with one.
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
  // Highest score first; being stable, the sort leaves projects with equal scores in the order
  // their first tasks came.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ProjectScore& a, const ProjectScore& b) { return a.score > b.score; });
  return entries;
}

AnalysisView get_analysis(db::Db& state, AnalysisPeriod period) {
  auto lock = state.lock();
  auto database_error = [](const db::SqliteError& e) { return db::DbError::sqlite(e.what()); };
  // The lock is taken outside and outlives this call, so tasks and report are read under the same
  // hold. A SqliteError from either read is turned into a DbError with its text.
  return db::with_db_errors(database_error, [&] {
    AnalysisView view;
    view.period_key = period_key(period);
    view.tasks = query_period_tasks(lock.conn(), period);
    view.by_project = project_scores(view.tasks);
    for (const auto& task : view.tasks) view.total_score += task.actual_score;
    view.task_count = static_cast<std::int64_t>(view.tasks.size());
    // Looks the report up by the key stored in the view, so the two match; the ranking and totals
    // above depend on view.tasks being filled first.
    view.report = read_period_report(lock.conn(), period, view.period_key);
    return view;
  });
}

}  // namespace kv
