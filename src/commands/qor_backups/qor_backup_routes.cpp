/*
 * Maps the backup command names to their functions through lambdas that keep no state. Each takes
 * the bridge, its engine or a record from the CommandArgs and returns the function's Json as the
 * reply, or null where the function returns nothing.
 */
#include "src/commands/qor_backups/qor_backup_routes.hpp"

#include "src/commands/qor_backups/cloud_backup.hpp"
#include "src/commands/qor_backups/webdav_backup.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/records/webdav_config.hpp"
#include "src/router/router.hpp"

namespace kv {

// The bridge is looked up before the arguments, so a missing component is
// what the reply names.
void bind_qor_backup_commands(Router& router) {
  router.bind("qor_backup_now", [](CommandArgs& a) -> Json { return qor::qor_backup_now(a.bridge()); });
  router.bind("qor_list_backups",
              [](CommandArgs& a) -> Json { return qor::qor_list_backups(a.bridge().engine()); });
  router.bind("qor_restore_latest",
              [](CommandArgs& a) -> Json { return qor::qor_restore_latest(a.bridge()); });

  router.bind("qor_get_webdav_config",
              [](CommandArgs& a) -> Json { return qor::qor_get_webdav_config(a.bridge()); });
  router.bind("qor_set_webdav_config", [](CommandArgs& a) -> Json {
    // Held in a variable because C++ does not fix the order in which the arguments of a call are
    // evaluated: inline, the record could be read first.
    const qor::QorBridge& bridge = a.bridge();
    qor::qor_set_webdav_config(bridge, a.record("data", read_webdav_config_data));
    return nullptr;
  });
  router.bind("qor_test_webdav", [](CommandArgs& a) -> Json {
    const qor::QorBridge& bridge = a.bridge();
    // The target comes from the arguments and not from the store, so settings can be tried before
    // they are saved.
    qor::qor_test_webdav(bridge.engine(), a.record("data", read_webdav_config_data));
    return nullptr;
  });
  router.bind("qor_webdav_backup_now",
              [](CommandArgs& a) -> Json { return qor::run_webdav_backup(a.bridge()); });
  router.bind("qor_webdav_list_backups",
              [](CommandArgs& a) -> Json { return qor::qor_webdav_list_backups(a.bridge()); });
  router.bind("qor_webdav_restore_latest",
              [](CommandArgs& a) -> Json { return qor::qor_webdav_restore_latest(a.bridge()); });
}

}  // namespace kv
