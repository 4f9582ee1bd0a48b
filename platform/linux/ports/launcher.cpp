/*
 * Hands a URI to GIO's default handler, or only logs it when a harness folder is set; a failed
 * launch becomes a CommandError.
 */
#include "platform/linux/ports/launcher.hpp"

#include <gio/gio.h>

#include "platform/linux/ports/harness.hpp"
#include "src/core/errors.hpp"

namespace kv::platform {

void GioLauncher::open(const std::string& uri) {
  if (harness_dir()) {
    harness_note("launched " + uri);
    return;
  }
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return;
  // Copied out first, since the message dies with the GError.
  std::string reason = error ? error->message : "no handler";
  if (error) g_error_free(error);
  throw CommandError("failed to open " + uri + ": " + reason);
}

}  // namespace kv::platform
