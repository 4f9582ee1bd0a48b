#pragma once
// The web view's rights to call plugin commands ("plugin:NAME|COMMAND"):
// which commands the page of a window may call, and from which content.
// The application's own commands are outside this record and always open.
// The record itself is built-in configuration (app/config); the check is
// the program's policy and runs before any plugin code does.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr char kPluginPrefix[] = "plugin:";
// The one window of the program, whose grants every page call is judged by.
inline constexpr char kMainWindow[] = "main";

struct Grant {
  bool local_only = true;             // content served by the app itself
  std::vector<std::string> windows;   // window label patterns
  std::vector<std::string> webviews;  // always empty here
};

struct PermissionRecord {
  std::map<std::string, std::vector<Grant>> allowed;  // "plugin:window|title" -> grants
  std::map<std::string, std::vector<Grant>> denied;
};

bool is_plugin_command(std::string_view name);

// Whether the page of `window` may call the plugin command `command`.
// `local` is true for content the app serves itself.
bool permission_allows(const PermissionRecord& record, std::string_view command,
                       std::string_view window, bool local);

// The refusal text for a plugin command outside the grants.
std::string refusal_text(const std::string& name, const std::string& window);

// A pattern's "*" matches any run of characters.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace kv
