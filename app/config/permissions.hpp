#pragma once
// The built-in grants of the window "main": which plugin commands its page
// may call. The check itself is the runtime's (src/runtime/plugin_permissions.hpp).
#include "src/runtime/plugin_permissions.hpp"

namespace kv::app {

// The default sets of the core modules and of the dialog, opener, process
// and updater plugins.
PermissionRecord main_window_permissions();

}  // namespace kv::app
