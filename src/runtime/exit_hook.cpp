#include "src/runtime/exit_hook.hpp"

#include "src/commands/qor_backups/exit_backups.hpp"
#include "src/net/http_cancel.hpp"

namespace kv {

void handle_exit_requested(ManagedState& state) {
  // Cloud first, then WebDAV; each returns within its own bound whatever
  // the servers do, and drops its own errors.
  qor::cloud_backup_now(state);
  qor::webdav_backup_now(state);
  // Whatever request is still waiting (an AI review, say) ends now, so the
  // command thread can stop instead of holding the exit for its deadline.
  http::cancel_all_requests();
}

}  // namespace kv
