#include "src/runtime/runtime.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "src/runtime/app_setup.hpp"
#include "src/runtime/command_bindings.hpp"
#include "src/runtime/deep_link.hpp"
#include "src/runtime/exit_hook.hpp"

namespace kv {

Runtime::Runtime(Host& host, RuntimeConfig config)
    : host_(host),
      config_(std::move(config)),
      events_([this](const std::string& event, const Json& payload, const Json& handlers) {
        host_.deliver_event(event, payload, handlers);
      }),
      updater_(config_.updater, events_, core_.pool),
      app_(host, events_, config_.version) {
  bind_all_commands(core_.router);
  core_.router.set_lanes(
      {[this](std::function<void()> job) { commands_.push(std::move(job)); },
       // Qor commands and the long reads run on the pool, so they need not
       // queue behind a long app command; both lanes wait for setup.
       [this](std::function<void()> job) {
         commands_.when_ready([this, job = std::move(job)] { core_.pool.post(job); });
       }});
}

void Runtime::start(std::vector<std::string> start_args, std::function<void()> on_ready) {
  commands_.start([this, args = std::move(start_args), on_ready = std::move(on_ready)] {
    try {
      app_setup(app_, core_, args);
    } catch (const std::exception& e) {
      stop_fatally(std::string("Failed to setup app: error encountered during setup hook: ") +
                   e.what());
    }
    if (on_ready) on_ready();
  });
}

// Command thread. The window would otherwise vanish with the reason only on
// a terminal the user never sees: the process ends once the host's box is
// dismissed (or at once when the window's loop has already ended).
void Runtime::stop_fatally(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  host_.show_fatal_error(message);
  std::_Exit(kFatalStatus);
}

void Runtime::on_page_call(const std::string& name, Json args, Responder reply) {
  if (is_plugin_command(name)) {
    if (!permission_allows(config_.permissions, name, kMainWindow, true)) {
      reply->error(refusal_text(name, kMainWindow));
      return;
    }
    if (UpdaterPlugin::handles(name)) updater_.handle(name, args, reply);
    else host_.run_plugin(name, args, reply);
    return;
  }
  Call call{name, std::move(args), &app_, [reply](Reply r) {
              if (r.kind == Reply::Kind::Value) {
                std::string text = r.value_text.empty() ? ok_reply_text(r.value)
                                                        : ok_reply_from_text(std::move(r.value_text));
                // The value's tree is gone before the answer is handed on,
                // so what the host does with a large reply (hand the freed
                // heap back) covers it too.
                r.value = nullptr;
                reply->ok_text(std::move(text));
              } else if (r.kind == Reply::Kind::Error) {
                reply->error(r.error);
              }
              // A body that stopped fatally sends nothing; the page's call
              // ends without a value.
            }};
  call.list_sink = reply->list_sink();
  if (!core_.router.dispatch_command(call)) reply->error("command " + name + " not found");
}

void Runtime::on_second_start(const std::vector<std::string>& args) {
  host_.bring_forward();
  commands_.when_ready([this, args] {
    core_.pool.post([this, args] { forward_deep_link_args(app_, args); });
  });
}

void Runtime::run_exit_hook() { handle_exit_requested(core_.state); }

void Runtime::stop() {
  commands_.stop();
  core_.stop_background();
  // Nothing runs commands any more: close the store cleanly.
  core_.state.db.store(nullptr);
  core_.db.reset();
}

}  // namespace kv
