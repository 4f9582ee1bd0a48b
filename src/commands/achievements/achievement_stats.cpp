#include "src/commands/achievements/achievement_stats.hpp"

#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"

namespace kv {

AchievementStats read_achievement_stats(db::Connection& conn, StatsScope scope) {
  const bool tasks = scope == StatsScope::All;
  AchievementCounts counts;
  if (tasks) count_done_tasks(conn, counts);
  counts.live_projects = count_live_projects(conn);
  counts.core_projects = count_core_projects(conn);
  counts.reports = count_period_reports(conn);
  AchievementTally tally;
  if (tasks) tally_done_days(conn, tally);
  return tally.finish(counts);
}

}  // namespace kv
