#pragma once
#include "src/router/router.hpp"

namespace kv {

// Binds get_analysis.
void bind_analysis_commands(Router& router);

}  // namespace kv
