/*
 * Empties the user's tables by running each store's own row-clearing function on one shared
 * connection, so the caller's transaction covers them all.
 */
#include "src/commands/backup/user_tables.hpp"

#include "src/commands/achievements/achievement_store.hpp"
#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/personalization/personalization_store.hpp"
#include "src/commands/profile/profile_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/soul_notes/soul_notes_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/commands/webdav/webdav_config_store.hpp"
#include "src/commands/work_schedule/work_schedule_store.hpp"

namespace kv {

void clear_user_tables(db::Connection& conn) {
  // The order matters: task, log and report rows go before the project rows. Another table whose
  // rows refer to projects belongs ahead of clear_project_rows too.
  for (auto clear : {clear_task_rows, clear_log_rows, clear_report_rows, clear_project_rows,
                     clear_profile_rows, clear_soul_note_rows, clear_soul_notes_config_rows,
                     clear_achievement_rows, clear_ai_personalization_rows,
                     clear_webdav_config_rows, clear_work_schedule_rows})
    clear(conn);
}

}  // namespace kv
