#pragma once
// Files the page hands to the user: the page builds them itself (a blob: URL
// of the app's own origin, or a data: URL) and clicks a download link. The
// user picks where each one goes in a save dialog; nothing else the web view
// might download (another origin, a navigation to a file) is ever written.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/linux/file_dialogs.hpp"

namespace kv::shell {

// True for content the app's page made itself: "blob:kvapp://localhost/..."
// or "data:...".
bool is_page_made_download(std::string_view uri);

// Main thread: takes every download the web context starts, refusing those
// whose content the page did not make and asking the user, through `dialogs`,
// where to save the others. `dialogs` must outlive the web context.
void accept_page_downloads(WebKitWebContext* context, FileDialogs& dialogs);

}  // namespace kv::shell
