#pragma once
#include "src/router/router.hpp"

namespace kv {

// Binds get_system_achievements.
void bind_achievement_commands(Router& router);

}  // namespace kv
