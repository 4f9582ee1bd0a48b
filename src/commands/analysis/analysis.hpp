#pragma once
// The period summary behind the Analysis screen: the done tasks of a period,
// their weighted total, a per-project breakdown and the stored review.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/db/db.hpp"
#include "src/period/period.hpp"
#include "src/period/period_reports.hpp"
#include "src/records/task.hpp"

namespace kv {

struct ProjectScore {
  std::string project_id;
  std::string project_name;
  std::string project_icon;
  std::int64_t task_count = 0;
  double score = 0.0;
};

struct AnalysisView {
  std::string period_key;
  std::vector<Task> tasks;  // newest completion first
  double total_score = 0.0;
  std::int64_t task_count = 0;
  std::vector<ProjectScore> by_project;  // highest score first, ties by first appearance
  std::optional<AnalysisReport> report;
};

// The view as the page receives it, written as JSON text in ASCII alone
// (src/core/json_text.hpp) straight from the records: no tree of the task
// list is built only to be written out.
std::string analysis_view_text(const AnalysisView& view);

// Groups tasks by project in first-seen order, then orders the groups by score
// (stable: equal scores keep that order).
std::vector<ProjectScore> project_scores(const std::vector<Task>& tasks);

// The command body. A database error fails with "数据库错误: " and its text.
AnalysisView get_analysis(db::Db& state, AnalysisPeriod period);

}  // namespace kv
