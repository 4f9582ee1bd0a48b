#pragma once
// The shell's own "plugin:NAME|COMMAND" commands. The runtime's permission
// check has passed before a call gets here; granted commands that this shell
// has no use for answer with a clear error.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/config/app_context.hpp"
#include "platform/linux/file_dialogs.hpp"
#include "src/core/worker_pool.hpp"
#include "src/runtime/event_hub.hpp"
#include "src/runtime/host.hpp"

namespace kv::shell {

struct ProcessControl {
  std::function<void()> restart;
  std::function<void(int code)> exit;
};

class PluginHost {
 public:
  PluginHost(const app::AppContext& context, EventHub& events, FileDialogs& dialogs,
             WorkerPool& pool, ProcessControl process)
      : context_(context), events_(events), dialogs_(dialogs), pool_(pool),
        process_(std::move(process)) {}

  void set_window(GtkWindow* window) { window_ = window; }

  // Main thread. Answers `reply` exactly once, now or later.
  void handle(const std::string& name, const Json& args, const Responder& reply);

 private:
  Json run_event(const std::string& command, const Json& args);
  Json run_app(const std::string& command);
  void run_dialog(const std::string& command, const Json& args, const Responder& reply);
  void run_opener(const std::string& command, const Json& args, const Responder& reply);

  const app::AppContext& context_;
  EventHub& events_;
  FileDialogs& dialogs_;
  WorkerPool& pool_;
  ProcessControl process_;
  GtkWindow* window_ = nullptr;
};

}  // namespace kv::shell
