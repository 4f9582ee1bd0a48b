#include "platform/linux/shell/external_open.hpp"

#include <gio/gio.h>

#include "platform/linux/shell/harness.hpp"
#include "src/core/errors.hpp"

namespace kv::shell {

void launch_default_handler(const std::string& uri) {
  // Under the test harness nothing is started: tests read what would have
  // been opened, and no browser or file manager appears on the test machine.
  if (harness_dir()) {
    harness_note("launched " + uri);
    return;
  }
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return;
  std::string reason = error ? error->message : "no handler";
  if (error) g_error_free(error);
  throw CommandError("failed to open " + uri + ": " + reason);
}

}  // namespace kv::shell
