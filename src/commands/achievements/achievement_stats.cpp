#include "src/commands/achievements/achievement_stats.hpp"

#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"

namespace kv {

AchievementStats read_achievement_stats(db::Connection& conn) {
  std::int64_t live = count_live_projects(conn);
  std::int64_t core = count_core_projects(conn);
  std::int64_t reports = count_period_reports(conn);
  AchievementTally tally;
  tally_done_tasks(conn, tally);
  return tally.finish(live, core, reports);
}

}  // namespace kv
