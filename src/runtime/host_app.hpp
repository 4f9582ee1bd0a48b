#pragma once
// The application handle that command bodies receive, built on the host
// API: events to the page, native file dialogs, URL opening and the version.
#include <string>

#include "src/router/app_handle.hpp"
#include "src/runtime/event_hub.hpp"
#include "src/runtime/host.hpp"

namespace kv {

class HostApp final : public AppHandle {
 public:
  HostApp(Host& host, EventHub& events, std::string version)
      : host_(host), events_(events), version_(std::move(version)) {}

  void emit(const std::string& event, const Json& payload) override;
  void emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard) override;
  std::optional<std::filesystem::path> pick_file(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> save_file(const FileDialogRequest& request) override;
  // Only URLs the program's URL rule allows reach the Launcher port.
  void open_url(const std::string& url) override;
  std::string version() const override { return version_; }

 private:
  Host& host_;
  EventHub& events_;
  std::string version_;
};

}  // namespace kv
