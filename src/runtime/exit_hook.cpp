#include "src/runtime/exit_hook.hpp"

#include "src/net/http_cancel.hpp"

namespace kv {

void handle_exit_requested(AppHandle& app) {
  // The cloud backup and then the WebDAV backup run here, each to completion
  // and each dropping its own errors, once the Qor backups are part of the
  // build.
  (void)app;
  // Whatever request is still waiting (an AI review, say) ends now, so the
  // command thread can stop instead of holding the exit for its deadline.
  http::cancel_all_requests();
}

}  // namespace kv
