/*
 * Runs the window on the main thread and the page's commands on a command thread with a worker
 * pool beside it. A page call enters through PageBridge, on_call sends it to the plugins or to the
 * router, and the answer returns through its Responder; events travel from EventHub to the same
 * bridge. Setup is handed to the command thread at its start, and router commands wait until it is
 * done. Destroying the window ends gtk_main, after which shut_down stops the threads before it
 * lets go of the store.
 */
#include "platform/linux/shell/shell.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/linux/shell/asset_server.hpp"
#include "platform/linux/shell/command_thread.hpp"
#include "platform/linux/shell/error_dialog.hpp"
#include "platform/linux/shell/event_hub.hpp"
#include "src/core/os_ports.hpp"
#include "platform/linux/shell/file_dialogs.hpp"
#include "platform/linux/ports/harness.hpp"
#include "platform/linux/shell/main_thread.hpp"
#include "platform/linux/shell/main_window.hpp"
#include "platform/linux/shell/page_bridge.hpp"
#include "platform/linux/shell/plugins.hpp"
#include "platform/linux/shell/shell_app.hpp"
#include "platform/linux/shell/single_instance.hpp"
#include "src/lib/app_core.hpp"
#include "src/lib/app_setup.hpp"
#include "src/lib/command_bindings.hpp"
#include "src/lib/deep_link.hpp"
#include "src/lib/exit_hook.hpp"

namespace kv::shell {
namespace {

constexpr char kAutomationName[] = "kelvarion";
constexpr char kProductName[] = "Kelvarion";
// Shared by the two ways a start can fail for good: no display and a failed setup.
constexpr int kFatalStatus = 101;

// Decides the route in on_call: a name missing from kQorCommands is still dispatched, but waits
// its turn behind the other queued commands.
bool is_qor_command(const std::string& name) {
  return std::find(kQorCommands.begin(), kQorCommands.end(), name) != kQorCommands.end();
}

// run_shell calls this outside any try block, so an exception from data_dir becomes an empty
// string here instead of ending the program.
std::string data_folder_or_empty() {
  try {
    return db::data_dir().string();
  } catch (const std::exception&) {
    return {};
  }
}

void print_error(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
}

// Before GTK is up there is no display to show a box on.
[[noreturn]] void fatal_without_display(const std::string& message) {
  print_error(message);
  std::_Exit(kFatalStatus);
}

// Everything that lives while the window does, in construction order.
class Shell {
 public:
  // The event callback captures this but looks at bridge_ only when an event is delivered, as the
  // bridge is created later, in run.
  Shell(const app::AppContext& context, const ShellOptions& options)
      : context_(context),
        options_(options),
        events_([this](const std::string& e, const Json& p, const Json& h) {
          if (bridge_) bridge_->dispatch_event(e, p, h);
        }),
        app_(context, events_, dialogs_),
        plugins_(context, events_, dialogs_, core_.pool,
                 ProcessControl{[this] { close(true, 0); }, [this](int code) { close(false, code); }}) {
    // The router is filled before run starts the command thread, so no dispatch can meet a
    // half-filled table.
    bind_all_commands(core_.router);
  }

  // Takes over the instance, blocks in gtk_main and returns the exit status; meant for one call on
  // the main thread.
  int run(std::unique_ptr<SingleInstance> instance) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    bridge_ = std::make_unique<PageBridge>(
        content, [this](const std::string& name, Json args, Responder reply) {
          on_call(name, std::move(args), std::move(reply));
        });
    MainWindowOptions window_options;
    window_options.automation = options_.automation;
    window_options.content = content;
    window_options.open_externally = [this](const std::string& url) {
      // The launch happens on the pool to keep the window responsive. Nobody waits for the result,
      // so the reason for a failure is only printed.
      core_.pool.post([url] {
        try {
          launcher().open(url);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
      });
    };
    window_ = create_main_window(context_, window_options);
    g_object_unref(content);
    // The bridge was built around the content manager before any view existed; from here on it has
    // a view to send replies and events to.
    bridge_->attach(window_.view);
    dialogs_.set_parent(window_.window);
    plugins_.set_window(window_.window);
    g_signal_connect(window_.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self_ptr) {
                       static_cast<Shell*>(self_ptr)->on_window_destroyed();
                     }),
                     this);
    if (options_.automation) enable_automation();

    g_signal_connect(window_.view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_COMMITTED) platform::harness_note("page-committed");
                       if (event == WEBKIT_LOAD_FINISHED) platform::harness_note("page-loaded");
                     }),
                     nullptr);
    webkit_web_view_load_uri(window_.view, app_url(context_.window.url).c_str());
    gtk_widget_show_all(GTK_WIDGET(window_.window));
    platform::harness_note("window-shown " + std::to_string(::getpid()));

    // A null instance means that this copy does not take over later starts. The listener's
    // callback only posts, so on_second_instance runs on the main thread, where it may touch the
    // window.
    if (instance) {
      instance_ = std::move(instance);
      instance_->listen([this](SecondStart start) {
        post_to_main([this, start = std::move(start)] { on_second_instance(start.args); });
      });
    }
    // Setup runs beside the loading page: calls the page makes in the meantime are held, not
    // refused.
    commands_.start([this] { setup(); });

    gtk_main();
    return shut_down();
  }

 private:
  // Runs on the command thread. A failure does not return to the queue, since stop_fatally ends
  // the process and no command meets a half-built application.
  void setup() {
    try {
      app_setup(app_, core_, options_.args);
      platform::harness_note("setup-done");
    } catch (const std::exception& e) {
      stop_fatally(std::string("Failed to setup app: error encountered during setup hook: ") + e.what());
    }
  }

  // Command thread. The window would otherwise vanish with the reason only
  // on a terminal the user never sees: the process ends once the box is
  // dismissed (or at once when the window's loop has already ended).
  [[noreturn]] void stop_fatally(const std::string& message) {
    // Printed before the box, so that the reason is out even if no box can be shown.
    print_error(message);
    run_on_main_and_wait([this, message] { show_error_box(window_.window, kProductName, message); });
    // Other threads are still running, so the process ends without running destructors or exit
    // handlers under them.
    std::_Exit(kFatalStatus);
  }

  void on_call(const std::string& name, Json args, Responder reply) {
    // rfind with position 0 can match only at the start, so this is a prefix test. Plugin calls
    // are handled at once and wait for neither setup nor the queue.
    if (name.rfind(kPluginPrefix, 0) == 0) {
      plugins_.handle(name, args, reply);
      return;
    }
    // The closure is mutable because it moves args out when it runs, which makes it good for one
    // run only. It keeps its own copy of reply for the case that the router does not know the
    // name.
    auto dispatch = [this, name, args = std::move(args), reply]() mutable {
      Call call{name, std::move(args), &app_, [reply](Reply r) {
                  if (r.kind == Reply::Kind::Value) reply->ok(r.value);
                  else if (r.kind == Reply::Kind::Error) reply->error(r.error);
                  // A body that stopped fatally sends nothing; the page's call
                  // ends without a value.
                }};
      // False means that no command has this name. Otherwise the answer comes through the callback
      // in Call, so nothing is sent here.
      if (!core_.router.dispatch_command(call)) reply->error("command " + name + " not found");
    };
    // Qor commands only start a job on the pool, so they need not queue
    // behind a long app command; both wait for setup.
    if (is_qor_command(name)) commands_.when_ready(std::move(dispatch));
    else commands_.push(std::move(dispatch));
  }

  // The window comes forward at once, even during setup, while the arguments wait for it. They
  // then move to the pool, so handling a link does not hold up the commands.
  void on_second_instance(const std::vector<std::string>& args) {
    if (window_.window) bring_forward(window_.window);
    commands_.when_ready([this, args] {
      core_.pool.post([this, args] { forward_deep_link_args(app_, args); });
    });
  }

  // Must run before the page loads and after the window exists. The session gets a fixed name and
  // version to report, and the view it asks for is the one already on screen.
  void enable_automation() {
    webkit_web_context_set_automation_allowed(window_.web_context, TRUE);
    g_signal_connect(window_.web_context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self_ptr) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, kAutomationName);
                       webkit_application_info_set_version(info, 0, 5, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) {
                                          return static_cast<Shell*>(p)->window_.view;
                                        }),
                                        self_ptr);
                     }),
                     this);
  }

  // May be called off the main thread: the widget is touched only inside the posted job. The exit
  // status travels in exit_code_, so close(false, 2) ends with run returning 2.
  void close(bool restart, int code) {
    restart_ = restart;
    exit_code_ = code;
    post_to_main([this] {
      if (window_.window) gtk_widget_destroy(GTK_WIDGET(window_.window));
    });
  }

  void on_window_destroyed() {
    // Late events and replies must not reach the view being torn down.
    bridge_->attach(nullptr);
    // From here on a null window tells close and on_second_instance that there is nothing left to
    // act on.
    window_.window = nullptr;
    window_.view = nullptr;
    gtk_main_quit();
  }

  // The exit hook runs while the command thread, the pool and the store are still there. The
  // instance is released before the threads stop, so that a new start is not handed to a copy
  // without a window.
  int shut_down() {
    dialogs_.close();
    close_main_loop();
    handle_exit_requested(app_);
    if (instance_) instance_->release();
    commands_.stop();
    // Stopped after the command thread, because work running there can still post jobs to the
    // pool.
    core_.pool.stop();
    // Nothing runs commands any more: close the store cleanly.
    core_.state.db.store(nullptr);
    core_.db.reset();
    if (restart_) restart_program();
    platform::harness_note("exited");
    return exit_code_;
  }

  void restart_program() {
    char exe[4096];
    // readlink adds no terminator, so one byte is kept back: at most 4095 bytes are read, and
    // index 4095 is still free for the NUL.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return;
    exe[n] = '\0';
    char* argv[] = {exe, nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(options_.cwd.empty() ? nullptr : options_.cwd.c_str(), argv, nullptr,
                       G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      std::fprintf(stderr, "restart failed: %s\n", error->message);
      g_error_free(error);
    }
  }

  const app::AppContext& context_;
  const ShellOptions& options_;
  // Construction follows this order: app_ needs events_ and dialogs_, and plugins_ needs those two
  // and core_.pool. Moving a member up can hand out a reference to something not yet built.
  AppCore core_;
  EventHub events_;
  FileDialogs dialogs_;
  ShellApp app_;
  PluginHost plugins_;
  std::unique_ptr<PageBridge> bridge_;
  MainWindow window_;
  CommandThread commands_;
  std::unique_ptr<SingleInstance> instance_;
  bool restart_ = false;
  int exit_code_ = 0;
};

}  // namespace

int run_shell(const app::AppContext& context, const ShellOptions& options) {
  std::unique_ptr<SingleInstance> instance;
  // A driven copy runs beside the user's own and never forwards.
  if (!options.automation) {
    SingleInstance::Acquired acquired =
        SingleInstance::acquire(runtime_folder(), instance_name_for(data_folder_or_empty()),
                                SecondStart{options.args, options.cwd});
    // Returns before GTK starts, so a forwarded start shows no window and needs no display.
    if (acquired.role == SingleInstance::Role::Forwarded) return 0;
    if (acquired.role == SingleInstance::Role::Unavailable)
      std::fprintf(stderr, "kelvarion: %s; running alone\n", acquired.reason.c_str());
    instance = std::move(acquired.instance);
  }

  platform::harness_note("main-start");
  // Has to run on the thread that later enters gtk_main, and before Shell starts other threads.
  mark_main_thread();
  g_set_prgname("kelvarion");
  if (!gtk_init_check(nullptr, nullptr))
    fatal_without_display("failed to build the application: cannot open the display");
  platform::harness_note("gtk-ready");
  // Never deleted: late jobs of worker threads may still find it at exit.
  auto* shell = new Shell(context, options);
  return shell->run(std::move(instance));
}

}  // namespace kv::shell
