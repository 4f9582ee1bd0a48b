#pragma once
// The Linux backend's life cycle: single instance, the window and its event
// loop, and the portable core (Runtime) started with it and stopped after it.
// The backend is the core's Host: events, dialogs, plugin bodies and error
// boxes reach the page and the user through it.
#include <string>
#include <vector>

#include "app/config/app_context.hpp"

namespace kv::shell {

struct ShellOptions {
  std::vector<std::string> args;  // the command line, program path first
  std::string cwd;
  bool automation = false;        // started by WebDriver with --automation
};

// Runs until the window is closed; returns the process's exit status.
int run_shell(const app::AppContext& context, const ShellOptions& options);

}  // namespace kv::shell
