#pragma once
// A Python stand-in script run as a child process that tells how to reach it
// on its first line of output, and is stopped when the owner goes.
#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

namespace kv::test {

class ScriptProcess {
 public:
  // Starts python3 with `script` (a file in this folder) and `args`. Throws
  // std::runtime_error naming `what` when python3 cannot be started.
  ScriptProcess(const std::string& what, const std::string& script, std::vector<std::string> args,
                int stop_signal = SIGTERM);
  ~ScriptProcess();
  ScriptProcess(const ScriptProcess&) = delete;
  ScriptProcess& operator=(const ScriptProcess&) = delete;

  // The first line the script printed, without its newline ("" when it
  // ended without one).
  const std::string& first_line() const { return first_line_; }
  pid_t pid() const { return pid_; }
  void stop();

 private:
  pid_t pid_ = -1;
  int stop_signal_;
  std::string first_line_;
};

}  // namespace kv::test
