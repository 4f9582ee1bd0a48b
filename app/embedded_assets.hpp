#pragma once
// The front end and the window icon, carried inside the executable.
#include <string_view>
#include <vector>

#include "app/config/app_context.hpp"

namespace kv {

std::vector<app::Asset> embedded_assets();
std::string_view embedded_icon_png();

}  // namespace kv
