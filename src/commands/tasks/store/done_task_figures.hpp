#pragma once
// The done-task part of the achievement statistics (three counts and the day
// tally), kept between reads. Without it, marking one task done on a store of
// years of work would read every done task again to decide the achievements.
//
// The kept figures stand for the store only while its data stamp is the one
// they were brought up to date at: a change made through
// change_task_keeping_figures carries them across, any other write makes the
// next read a full pass again. They are kept only while their sums are exact,
// so they always equal what a full pass would give.
#include <functional>
#include <string>

#include "src/achievements/stats.hpp"
#include "src/db/connection.hpp"

namespace kv {

// The statistics with the done-task counts filled into `counts` (its other
// fields are taken as given). The caller holds the Db lock. Throws
// db::SqliteError.
AchievementStats finish_with_done_tasks(db::Connection& conn, AchievementCounts counts);

// Runs `change`, which writes the one task `id` and nothing else, and brings
// the kept figures across it. Throws what `change` throws.
void change_task_keeping_figures(db::Connection& conn, const std::string& id,
                                 const std::function<void()>& change);

// Whether figures are kept that stand for the store as it is now.
bool done_task_figures_kept(db::Connection& conn);

}  // namespace kv
