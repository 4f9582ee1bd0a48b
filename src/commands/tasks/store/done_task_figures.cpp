#include "src/commands/tasks/store/done_task_figures.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include "src/commands/tasks/store/task_store.hpp"

namespace kv {

namespace {

struct KeptFigures {
  db::DataStamp stamp;
  AchievementCounts counts;  // only the done-task counts are used
  AchievementTally tally;

  // Adds (+1) or takes back (-1) one task's share; false when the share was
  // not in the figures, which then no longer stand for the store.
  bool apply(const DoneTaskShare& share, int sign) {
    counts.done += sign * share.done;
    counts.critical += sign * share.critical;
    counts.important_or_critical += sign * share.important_or_critical;
    if (!share.has_day) return true;
    if (sign > 0) {
      tally.add_done_day(share.value, share.score, share.day);
      return true;
    }
    return tally.remove_done_day(share.value, share.score, share.day);
  }

  // The statistics with these done-task counts filled into `given`.
  AchievementStats finish(AchievementCounts given) const {
    given.done = counts.done;
    given.critical = counts.critical;
    given.important_or_critical = counts.important_or_critical;
    return tally.finish(given);
  }
};

// One store is open at a time; the stamp holds the connection, so figures of
// another one are never taken for these. The mutex only guards against two
// stores used at once by tests: callers already hold their Db lock.
std::mutex g_mutex;
std::unique_ptr<KeptFigures> g_kept;

// The task's share, or nothing when it cannot be read: the figures are then
// dropped, and the full pass reports whatever is wrong with the row.
std::optional<DoneTaskShare> share_or_nothing(db::Connection& conn, const std::string& id) {
  try {
    return read_done_task_share(conn, id);
  } catch (const db::SqliteError&) {
    return std::nullopt;
  }
}

}  // namespace

AchievementStats finish_with_done_tasks(db::Connection& conn, AchievementCounts counts) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const db::DataStamp stamp = conn.data_stamp();
  if (g_kept && g_kept->stamp == stamp) return g_kept->finish(counts);
  g_kept.reset();
  auto fresh = std::make_unique<KeptFigures>();
  fresh->stamp = stamp;
  count_done_tasks(conn, fresh->counts);
  tally_done_days(conn, fresh->tally);
  if (!fresh->tally.sums_exact()) return fresh->finish(counts);
  g_kept = std::move(fresh);
  return g_kept->finish(counts);
}

void change_task_keeping_figures(db::Connection& conn, const std::string& id,
                                 const std::function<void()>& change) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const db::DataStamp stamp_before = conn.data_stamp();
  std::optional<DoneTaskShare> before;
  if (g_kept && g_kept->stamp == stamp_before) before = share_or_nothing(conn, id);
  if (!before) g_kept.reset();
  // A change that fails leaves the stamp as it was when it changed nothing,
  // and moves it on when it did: either way the figures stay right.
  change();
  if (!g_kept) return;
  const db::DataStamp stamp_after = conn.data_stamp();
  std::optional<DoneTaskShare> after = share_or_nothing(conn, id);
  // Another connection's commit in between would be missed: start afresh.
  const bool only_this_change = stamp_after.data_version == stamp_before.data_version;
  if (!after || !only_this_change || !g_kept->apply(*before, -1) || !g_kept->apply(*after, +1) ||
      !g_kept->tally.sums_exact()) {
    g_kept.reset();
    return;
  }
  g_kept->stamp = stamp_after;
}

bool done_task_figures_kept(db::Connection& conn) {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_kept && g_kept->stamp == conn.data_stamp();
}

}  // namespace kv
