#pragma once
// The setup sequence that runs once, before any command reaches the store:
// data folder, database, migrations, leftovers of an interrupted import,
// managed state, stale report roll-over, the start-up achievement pass and
// the deep-link registration.
#include <string>
#include <vector>

#include "src/router/app_handle.hpp"
#include "src/runtime/app_core.hpp"

namespace kv {

// Throws on the first failing step; the exception's what() is the display
// text the runtime puts after "error encountered during setup hook: ".
// `start_args` is the program's command line (program path first).
void app_setup(AppHandle& app, AppCore& core, const std::vector<std::string>& start_args);

// The store's folder as text, empty when it cannot be determined. A backend
// keys its single-instance lock by it before anything is set up.
std::string data_folder_text();

}  // namespace kv
