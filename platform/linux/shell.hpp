#pragma once
// The desktop shell's life cycle: single instance, window, setup on the
// command thread, the event loop, and the exit.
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
