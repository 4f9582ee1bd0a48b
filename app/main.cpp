// The executable's entry, and the only file that knows both sides: it
// installs the Linux implementations of the OS ports, builds the
// application context, and hands over to the Linux backend until the window
// is closed. Another platform's entry would install its own ports and start
// its own backend here; nothing under src/ changes.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/config/context_thread.hpp"
#include "app/embedded_assets.hpp"
#include "platform/linux/ports/linux_ports.hpp"
#include "platform/linux/shell.hpp"
#include "platform/linux/web_painting.hpp"
#ifdef KV_TEST_BUILD
#include "app/test_build.hpp"
#endif

namespace kv {
namespace {

int run(int argc, char** argv) {
  // First of all: it sets the environment, before any thread could read it.
  shell::choose_web_painting();
#ifdef KV_TEST_BUILD
  app::start_test_harness();
#endif
  platform::install_linux_ports();
  shell::ShellOptions options;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    else options.args.emplace_back(argv[i]);
  }
  char cwd[4096];
  if (::getcwd(cwd, sizeof(cwd))) options.cwd = cwd;

  app::AppContext context = app::build_context_on_thread([] {
    app::AppContext built = app::build_app_context(embedded_assets(), embedded_icon_png());
#ifdef KV_TEST_BUILD
    app::apply_test_build_settings(built);
#endif
    return built;
  });
  return shell::run_shell(context, options);
}

int app_main(int argc, char** argv) { return run(argc, argv); }

}  // namespace
}  // namespace kv

int main(int argc, char** argv) { return kv::app_main(argc, argv); }
