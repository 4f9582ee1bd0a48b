#pragma once
// The application handle that command bodies receive: events to the page,
// native file dialogs, URL opening and the version.
#include <string>

#include "app/config/app_context.hpp"
#include "platform/linux/shell/event_hub.hpp"
#include "platform/linux/shell/file_dialogs.hpp"
#include "src/router/app_handle.hpp"

namespace kv::shell {

class ShellApp : public AppHandle {
 public:
  ShellApp(const app::AppContext& context, EventHub& events, FileDialogs& dialogs)
      : context_(context), events_(events), dialogs_(dialogs) {}

  void emit(const std::string& event, const Json& payload) override;
  std::optional<std::filesystem::path> pick_file(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> save_file(const FileDialogRequest& request) override;
  void open_url(const std::string& url) override;
  std::string version() const override { return context_.identity.version; }

 private:
  const app::AppContext& context_;
  EventHub& events_;
  FileDialogs& dialogs_;
};

}  // namespace kv::shell
