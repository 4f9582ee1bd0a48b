/*
 * Turns a compact table of plugins and their commands into the flat record of what the main
 * window's page may call. main_window_permissions walks the table, joins each plugin and command
 * into one key and stores a grant for kMainWindow under it. The table is constant and each call
 * builds a new record.
 */
#include "app/config/permissions.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace kv::app {
namespace {

// One row of the table. An initializer_list only refers to its array, so rows belong in a constant
// at namespace scope, where the arrays last as long as the program.
struct PluginCommands {
  const char* plugin;
  std::initializer_list<const char*> commands;
};

// Resolved from the default permission sets; the window module grants only
// queries and the maximise toggle, so the page can neither move, resize,
// hide nor close a window.
const std::initializer_list<PluginCommands> kMainWindowGrants = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
    {"dialog", {"message", "open", "save"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"process", {"exit", "restart"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
};

}  // namespace

PermissionRecord main_window_permissions() {
  PermissionRecord record;
  // The plugin is part of the key because command names repeat: set_icon gives both
  // "plugin:menu|set_icon" and "plugin:tray|set_icon". A command absent from the table gets no
  // entry, and a pair listed twice would just write the same grant to the same key again.
  for (const auto& group : kMainWindowGrants)
    for (const char* command : group.commands)
      record.allowed[std::string("plugin:") + group.plugin + "|" + command] = {
          Grant{true, {kMainWindow}, {}}};
  return record;
}

}  // namespace kv::app
