#pragma once
// What the program does when it is asked to exit, before the backend tears
// down: the last backups of the Qor edition. It never prevents the exit.
#include "src/router/app_handle.hpp"

namespace kv {

void handle_exit_requested(AppHandle& app);

}  // namespace kv
