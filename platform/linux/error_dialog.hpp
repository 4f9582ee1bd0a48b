#pragma once
// The native message box for a failure the user must read before the
// program ends.
#include <gtk/gtk.h>

#include <string>

namespace kv::shell {

// Shows `text` in a modal error box with one OK button, titled `title`, over
// `parent` (may be null), and returns once it is dismissed. Main thread
// only. Under the test harness the box notes what it shows
// ("error-dialog <json>") and answers itself.
void show_error_box(GtkWindow* parent, const std::string& title, const std::string& text);

}  // namespace kv::shell
