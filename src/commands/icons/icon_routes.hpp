#pragma once
namespace kv {
class Router;

// Binds pick_project_icon, crop_project_icon and load_project_icon_preview.
void bind_icon_commands(Router& router);

}  // namespace kv
