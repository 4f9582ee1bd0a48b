/*
 * Forwards what a command body asks of its application handle: events go to the hub, file dialogs
 * to the host, and URLs to the launcher once they pass the URL rule.
 */
#include "src/runtime/host_app.hpp"

#include "src/core/errors.hpp"
#include "src/core/os_ports.hpp"
#include "src/core/url_policy.hpp"

namespace kv {

void HostApp::emit(const std::string& event, const Json& payload) { events_.emit(event, payload); }

void HostApp::emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard) {
  events_.emit_or(event, payload, unheard);
}

std::optional<std::filesystem::path> HostApp::pick_file(const FileDialogRequest& request) {
  return host_.ask_file(FileDialogKind::Open, request);
}

std::optional<std::filesystem::path> HostApp::save_file(const FileDialogRequest& request) {
  return host_.ask_file(FileDialogKind::Save, request);
}

void HostApp::open_url(const std::string& url) {
  // The check precedes the launcher, so a refused URL reaches the caller as an error and opens
  // nothing.
  if (!is_openable_url(url)) throw CommandError("not allowed to open the URL " + url);
  launcher().open(url);
}

}  // namespace kv
