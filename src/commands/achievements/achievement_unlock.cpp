#include "src/commands/achievements/achievement_unlock.hpp"

#include <algorithm>

#include "src/achievements/definitions.hpp"
#include "src/commands/achievements/achievement_stats.hpp"
#include "src/commands/achievements/achievement_store.hpp"
#include "src/core/clock.hpp"

namespace kv {

namespace {

bool rests_on_tasks(AchievementMetric metric) {
  switch (metric) {
    case AchievementMetric::LiveProjects:
    case AchievementMetric::CoreProjects:
    case AchievementMetric::Reports:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::vector<std::string> unlock_system_achievements(db::Connection& conn) {
  // Only an achievement without a row can be unlocked. On a store of years of
  // work every achievement of the done tasks has long been stored, and the
  // pass over all of them, the costly part of marking a task done, could not
  // change the outcome: it is left out then.
  std::vector<const AchievementDef*> open;
  for (const auto& def : kAchievements)
    if (!achievement_stored(conn, std::string(def.id))) open.push_back(&def);
  if (open.empty()) return {};
  const bool tasks_matter =
      std::any_of(open.begin(), open.end(), [](const AchievementDef* d) { return rests_on_tasks(d->metric); });
  AchievementStats stats =
      read_achievement_stats(conn, tasks_matter ? StatsScope::All : StatsScope::ProjectsAndReports);

  std::vector<std::string> new_ids;
  for (const AchievementDef* def : open) {
    if (!def->reached(stats)) continue;
    std::string id(def->id);
    // Each insert commits on its own: an error later in the pass keeps it.
    store_achievement_unlock(conn, id, now_rfc3339());
    new_ids.push_back(std::move(id));
  }
  return new_ids;
}

}  // namespace kv
