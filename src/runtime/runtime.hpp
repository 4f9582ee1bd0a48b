#pragma once
// What a platform backend asks of the portable core: the running program
// between the window and the commands. It owns the store, the router and
// the worker pool, runs setup and then the app commands on the command
// thread, sends events to the page, and decides where each call of the page
// goes. The backend creates one, implements Host for it (host.hpp), and
// hands it the page's calls and the program's life-cycle moments.
#include <functional>
#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "src/runtime/app_core.hpp"
#include "src/runtime/command_thread.hpp"
#include "src/runtime/event_hub.hpp"
#include "src/runtime/host.hpp"
#include "src/runtime/host_app.hpp"
#include "src/runtime/plugin_permissions.hpp"
#include "src/runtime/updater_plugin.hpp"

namespace kv {

// The exit status of a start that could not go on.
inline constexpr int kFatalStatus = 101;

struct RuntimeConfig {
  std::string version;           // what AppHandle::version() tells the commands
  PermissionRecord permissions;  // the plugin commands the page may call
  // The built-in updater settings, with the executable an update replaces
  // and the platform's name in the manifest, which only the backend knows.
  updates::UpdaterSettings updater;
};

class Runtime {
 public:
  // Binds every command; nothing runs before start().
  Runtime(Host& host, RuntimeConfig config);
  ~Runtime() { stop(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts the command thread. Its first job is the setup sequence with the
  // program's command line; `on_ready` follows it there. A failed setup is
  // printed, shown through the host, and ends the process (kFatalStatus).
  void start(std::vector<std::string> start_args, std::function<void()> on_ready = {});

  // UI thread: one call of the page, answered exactly once. A plugin
  // command passes the permission check of the window "main" and goes to
  // the host (the updater's stay in the core, updater_plugin.hpp); an app
  // or Qor command goes to the router, whose table decides its lane (app
  // commands queue on the command thread, Qor commands start on the pool
  // once setup is done); any other name is answered at once.
  void on_page_call(const std::string& name, Json args, Responder reply);

  // UI thread: a later start handed over its command line. The window
  // comes forward; the deep links in it go to their handler after setup.
  void on_second_start(const std::vector<std::string>& args);

  // Once the UI loop has ended: the program's last work (exit hook), which
  // never prevents the exit.
  void run_exit_hook();
  // Then: queued commands are dropped, running ones finish, the store closes.
  void stop();

  EventHub& events() { return events_; }
  WorkerPool& pool() { return core_.pool; }
  AppHandle& app() { return app_; }

 private:
  [[noreturn]] void stop_fatally(const std::string& message);

  Host& host_;
  RuntimeConfig config_;
  AppCore core_;
  EventHub events_;
  UpdaterPlugin updater_;
  HostApp app_;
  CommandThread commands_;
};

}  // namespace kv
