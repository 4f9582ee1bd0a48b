/*
 * Passes what command bodies ask of the application handle on to the event hub, the file dialogs
 * and the launcher, and checks each URL against the policy first.
 */
#include "platform/linux/shell/shell_app.hpp"

#include "src/core/os_ports.hpp"
#include "src/core/errors.hpp"
#include "src/core/url_policy.hpp"

namespace kv::shell {

void ShellApp::emit(const std::string& event, const Json& payload) { events_.emit(event, payload); }

std::optional<std::filesystem::path> ShellApp::pick_file(const FileDialogRequest& request) {
  return dialogs_.ask(DialogKind::Open, request);
}

std::optional<std::filesystem::path> ShellApp::save_file(const FileDialogRequest& request) {
  return dialogs_.ask(DialogKind::Save, request);
}

void ShellApp::open_url(const std::string& url) {
  // Tested before the launcher is reached, so a refused URL starts nothing.
  if (!is_openable_url(url))
    throw CommandError("not allowed to open the URL " + url);
  launcher().open(url);
}

}  // namespace kv::shell
