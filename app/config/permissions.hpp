#pragma once
// The web view's rights to call plugin commands: which commands the page of
// a window may call, and from which content. The application's own commands
// are outside this record and always open; which URLs the opener may open
// is the program's one URL rule (src/core/url_policy.hpp).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv::app {

struct Grant {
  bool local_only = true;                // content served by the app itself
  std::vector<std::string> windows;      // window label patterns
  std::vector<std::string> webviews;     // always empty here
};

struct PermissionRecord {
  std::map<std::string, std::vector<Grant>> allowed;  // "plugin:window|title" -> grants
  std::map<std::string, std::vector<Grant>> denied;
};

// The record of the window "main": the default sets of the core modules and
// of the dialog, opener, process and updater plugins.
PermissionRecord main_window_permissions();

// Whether the page of `window` may call the plugin command `command`.
// `local` is true for content the app serves itself.
bool permission_allows(const PermissionRecord& record, std::string_view command,
                       std::string_view window, bool local);

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace kv::app
