#pragma once
// The period summary behind the Analysis screen: the done tasks of a period,
// their weighted total, a per-project breakdown and the stored review.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/json.hpp"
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

Json to_json(const ProjectScore& score);
// Takes the view whole: its tasks are moved into the reply, not copied.
Json to_json(AnalysisView view);

// Groups tasks by project in first-seen order, then orders the groups by score
// (stable: equal scores keep that order).
std::vector<ProjectScore> project_scores(const std::vector<Task>& tasks);

// The command body. A database error fails with "数据库错误: " and its text.
AnalysisView get_analysis(db::Db& state, AnalysisPeriod period);

}  // namespace kv
