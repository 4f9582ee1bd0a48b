/*
 * Brings the program up on GTK, keeps its window and event loop running, and takes it down in a
 * fixed order once the window is gone. run_shell settles the single-instance question before GTK
 * is initialised, so a start that is forwarded or refused ends without needing a display. Shell
 * then passes page calls from PageBridge to Runtime, and Runtime reaches the window and the user
 * through the Host overrides. Closing and restarting both work by destroying the window, which
 * ends gtk_main and lets run go on to shut_down.
 */
#include "platform/linux/shell.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/linux/asset_server.hpp"
#include "platform/linux/downloads.hpp"
#include "platform/linux/error_dialog.hpp"
#include "platform/linux/executable.hpp"
#include "platform/linux/file_dialogs.hpp"
#include "platform/linux/heap_trim.hpp"
#include "platform/linux/main_loop_watch.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/main_window.hpp"
#include "platform/linux/page_bridge.hpp"
#include "platform/linux/plugins.hpp"
#include "platform/linux/ports/harness.hpp"
#include "platform/linux/single_instance.hpp"
#include "src/core/os_ports.hpp"
#include "src/runtime/app_setup.hpp"
#include "src/runtime/host.hpp"
#include "src/runtime/runtime.hpp"

namespace kv::shell {
namespace {

constexpr char kAutomationName[] = "kelvarion";
constexpr char kProductName[] = "Kelvarion";

// Before GTK is up there is no display to show a box on.
[[noreturn]] void fatal_without_display(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // _Exit runs no exit handlers and no static destructors and does not flush streams, hence the
  // flush before it.
  std::_Exit(kFatalStatus);
}

RuntimeConfig runtime_config(const app::AppContext& context) {
  RuntimeConfig config{context.identity.version, context.permissions, {}};
  config.updater.endpoint = context.updater.endpoint;
  config.updater.pubkey = context.updater.pubkey;
  config.updater.allow_loopback_http = context.updater.loopback_http;
  config.updater.current_version = context.package.version;
  config.updater.platform = update_platform();
  config.updater.executable = running_executable();
  return config;
}

// Everything that lives while the window does, in construction order. The
// portable core (Runtime) asks this backend for what only the window system
// can give (Host).
class Shell final : public Host {
 public:
  // Runtime receives *this while Shell is still being built: bridge_ and window_ do not exist yet,
  // so its constructor must not call back into Host. The two plugin callbacks map a restart to
  // close(true, 0) and an exit to close(false, code).
  Shell(const app::AppContext& context, const ShellOptions& options)
      : context_(context),
        options_(options),
        runtime_(*this, runtime_config(context)),
        plugins_(context, runtime_.events(), dialogs_, runtime_.pool(),
                 ProcessControl{[this] { close(true, 0); }, [this](int code) { close(false, code); }}) {}

  // Call once, on the thread marked as main; it blocks until the window is destroyed. The content
  // manager and bridge come before the window, because the window options carry the manager, and
  // the bridge gets its view only afterwards.
  int run(std::unique_ptr<SingleInstance> instance) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    bridge_ = std::make_unique<PageBridge>(
        content, [this](const std::string& name, Json args, Responder reply) {
          runtime_.on_page_call(name, std::move(args), std::move(reply));
        });
    MainWindowOptions window_options;
    window_options.automation = options_.automation;
    window_options.content = content;
    window_options.open_externally = [this](const std::string& url) {
      // Runs on a pool thread so that the main loop does not wait for the launch. The job has its
      // own copy of the URL, and a failure ends on stderr here instead of leaving the job as an
      // exception.
      runtime_.pool().post([url] {
        try {
          launcher().open(url);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
      });
    };
    window_ = create_main_window(context_, window_options);
    // Drops only the reference that creation gave us; the manager lives on as long as others hold
    // it.
    g_object_unref(content);
    bridge_->attach(window_.view);
    dialogs_.set_parent(window_.window);
    accept_page_downloads(window_.web_context, dialogs_);
    plugins_.set_window(window_.window);
    // Whatever destroys the window, this handler ends the loop. A GTK callback is a plain
    // function, so the lambda captures nothing and gets the Shell through the user data.
    g_signal_connect(window_.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self_ptr) {
                       static_cast<Shell*>(self_ptr)->on_window_destroyed();
                     }),
                     this);
    if (options_.automation) enable_automation();

    // Connected before the load starts, so neither note can be missed.
    g_signal_connect(window_.view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_COMMITTED) platform::harness_note("page-committed");
                       if (event == WEBKIT_LOAD_FINISHED) platform::harness_note("page-loaded");
                     }),
                     nullptr);
    webkit_web_view_load_uri(window_.view, app_url(context_.window.url).c_str());
    gtk_widget_show_all(GTK_WIDGET(window_.window));
    platform::harness_note("window-shown " + std::to_string(::getpid()));

    // Empty for an automated copy or when acquire gave no instance; then nothing listens for
    // further starts. The callback hands its work to the main loop, because it need not arrive on
    // the main thread.
    if (instance) {
      instance_ = std::move(instance);
      instance_->listen([this](SecondStart start) {
        post_to_main([this, start = std::move(start)] { runtime_.on_second_start(start.args); });
      });
    }
    // Started only now because the Host overrides rely on the bridge, the window and the dialogs'
    // parent being in place.
    runtime_.start(options_.args, [] { platform::harness_note("setup-done"); });

    watch_main_loop_under_harness();
    gtk_main();
    return shut_down();
  }

  // Host
  void deliver_event(const std::string& event, const Json& payload, const Json& handlers) override {
    // The job outlives this call, so it copies all three arguments. bridge_ is tested when the job
    // runs, since it is null until run creates it.
    post_to_main([this, event, payload, handlers] {
      if (bridge_) bridge_->dispatch_event(event, payload, handlers);
    });
  }

  std::optional<std::filesystem::path> ask_file(FileDialogKind kind,
                                                const FileDialogRequest& request) override {
    return dialogs_.ask(kind, request);
  }

  void run_plugin(const std::string& name, const Json& args, const Responder& reply) override {
    plugins_.handle(name, args, reply);
  }

  void show_fatal_error(const std::string& text) override {
    // window_.window is read inside the job, on the main thread, where on_window_destroyed also
    // clears it. The caller is held until the job is done.
    run_on_main_and_wait([this, text] { show_error_box(window_.window, kProductName, text); });
  }

  void bring_forward() override {
    // The shell:: qualifier reaches the free function; without it, lookup would stop at this
    // method. GTK is called directly, so the caller must be on the main thread.
    if (window_.window) shell::bring_forward(window_.window);
  }

 private:
  // The application info is what WebKit reports to the driver as browser name and version; 0.5.0
  // is fixed here and does not follow the program's version. "create-web-view" answers with the
  // existing view, so the driver steers the real window and no second one.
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

  // Stores the outcome first, since shut_down reads it once the loop has ended: close(false, 3)
  // makes run return 3. A second call overwrites the values, but its job finds window_.window null
  // and destroys nothing.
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
    // The widgets may be gone after this signal, so the raw pointers are cleared; close and
    // bring_forward test window_.window before using it.
    window_.window = nullptr;
    window_.view = nullptr;
    gtk_main_quit();
  }

  // Dialogs and the main-loop queue close first, because no loop is left to serve a thread that
  // waits for them. The instance is released before the restart, so that the new process does not
  // find the name taken and forward to this one.
  int shut_down() {
    dialogs_.close();
    close_main_loop();
    runtime_.run_exit_hook();
    if (instance_) instance_->release();
    runtime_.stop();
    if (restart_) restart_program();
    platform::harness_note("exited");
    return exit_code_;
  }

  // Starts the executable file anew: after an update that is the new
  // version, which now has the path the old one was started from.
  void restart_program() {
    std::string exe = running_executable().string();
    if (exe.empty()) return;
    // Only the program path is passed on; the arguments of this start are not repeated.
    char* argv[] = {exe.data(), nullptr};
    GError* error = nullptr;
    // A null folder makes the child inherit the current working directory.
    if (!g_spawn_async(options_.cwd.empty() ? nullptr : options_.cwd.c_str(), argv, nullptr,
                       G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      std::fprintf(stderr, "restart failed: %s\n", error->message);
      g_error_free(error);
    }
  }

  const app::AppContext& context_;
  const ShellOptions& options_;
  // Members are built in this order, not in that of the initialiser list: plugins_ takes dialogs_
  // and parts of runtime_, so it must stay below both.
  FileDialogs dialogs_;
  Runtime runtime_;
  PluginHost plugins_;
  std::unique_ptr<PageBridge> bridge_;
  MainWindow window_;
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
        SingleInstance::acquire(runtime_folder(), instance_name_for(data_folder_text()),
                                SecondStart{options.args, options.cwd});
    // The running copy has taken over the request, so this start counts as a success. Refused ends
    // with 1 instead, while Unavailable only prints a note and goes on.
    if (acquired.role == SingleInstance::Role::Forwarded) return 0;
    if (acquired.role == SingleInstance::Role::Refused) {
      std::fprintf(stderr,
                   "kelvarion: Kelvarion is already running, and this start cannot be handed "
                   "to it (%s)\n",
                   acquired.reason.c_str());
      return 1;
    }
    if (acquired.role == SingleInstance::Role::Unavailable)
      std::fprintf(stderr, "kelvarion: %s; running alone\n", acquired.reason.c_str());
    instance = std::move(acquired.instance);
  }

  platform::harness_note("main-start");
  hand_back_large_frees();
  mark_main_thread();
  // Set before GTK starts, because GDK derives the window class from the program name.
  g_set_prgname("kelvarion");
  // Unlike gtk_init, this returns false without a display instead of ending the process, which
  // leaves the message and status to us.
  if (!gtk_init_check(nullptr, nullptr))
    fatal_without_display("failed to build the application: cannot open the display");
  platform::harness_note("gtk-ready");
  // Never deleted: late jobs of worker threads may still find it at exit.
  auto* shell = new Shell(context, options);
  return shell->run(std::move(instance));
}

}  // namespace kv::shell
