#include "src/lib/exit_hook.hpp"

namespace kv {

void handle_exit_requested(AppHandle& app) {
  // The cloud backup and then the WebDAV backup run here, each to completion
  // and each dropping its own errors, once the Qor backups are part of the
  // build.
  (void)app;
}

}  // namespace kv
