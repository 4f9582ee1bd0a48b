/*
 * Gathers the single counts first, then finishes them into the statistics either with the pass
 * over done tasks or without it.
 */
#include "src/commands/achievements/achievement_stats.hpp"

#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/done_task_figures.hpp"

namespace kv {

AchievementStats read_achievement_stats(db::Connection& conn, StatsScope scope) {
  AchievementCounts counts;
  counts.live_projects = count_live_projects(conn);
  counts.core_projects = count_core_projects(conn);
  counts.reports = count_period_reports(conn);
  if (scope == StatsScope::All) return finish_with_done_tasks(conn, counts);
  // Finishes a tally that no task was added to, which spares the pass.
  return AchievementTally().finish(counts);
}

}  // namespace kv
