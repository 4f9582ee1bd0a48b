#pragma once
namespace kv {
class Router;

// Binds get_language, set_language, get_system_locale, get_deepseek_config,
// set_deepseek_config, open_url, get_update_capability and is_qor_build.
void bind_settings_commands(Router& router);

}  // namespace kv
