/*
 * Passes the one Router through twelve area binders in turn. Binding a name the command table
 * lacks raises std::logic_error; nothing here catches it, so the areas further down would stay
 * unbound.
 */
#include "src/runtime/command_bindings.hpp"

#include "src/commands/achievements/achievement_routes.hpp"
#include "src/commands/ai/ai_routes.hpp"
#include "src/commands/analysis/analysis_routes.hpp"
#include "src/commands/backup/backup_routes.hpp"
#include "src/commands/icons/icon_routes.hpp"
#include "src/commands/projects/project_routes.hpp"
#include "src/commands/qor_account/account_routes.hpp"
#include "src/commands/qor_backups/qor_backup_routes.hpp"
#include "src/commands/qor_personal/personal_routes.hpp"
#include "src/commands/qor_services/service_routes.hpp"
#include "src/commands/settings/settings_routes.hpp"
#include "src/commands/tasks/task_routes.hpp"
#include "src/router/router.hpp"

namespace kv {

// Must finish before the first dispatch: Router declares no mutex for its handler maps, so adding
// a body while another thread reads them would be a data race.
void bind_all_commands(Router& router) {
  bind_task_commands(router);
  bind_project_commands(router);
  bind_analysis_commands(router);
  bind_achievement_commands(router);
  bind_settings_commands(router);
  bind_icon_commands(router);
  bind_ai_commands(router);
  bind_backup_commands(router);
  bind_qor_account_commands(router);
  bind_qor_backup_commands(router);
  bind_qor_personal_commands(router);
  bind_qor_service_commands(router);
}

}  // namespace kv
