/*
 * Starts a Python script with its output on a pipe and blocks in the constructor until the first
 * line arrives or the output ends. Only that line is read, and the pipe is closed after it. stop()
 * signals the child and reaps it, and the destructor calls it too.
 */
#include "tests/standins/script_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kv::test {
namespace {

// Reads single bytes so as to stop right at the newline; end of output returns what has come so
// far.
std::string read_line(int fd) {
  std::string line;
  char c;
  while (true) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

ScriptProcess::ScriptProcess(const std::string& what, const std::string& script,
                             std::vector<std::string> args, int stop_signal)
    : stop_signal_(stop_signal) {
  args.insert(args.begin(), {"python3", std::string(KV_STANDINS_DIR) + "/" + script});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec drops both pipe ends in the child, while the copy that dup2 puts on its standard
  // output stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(what + ": no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Debian's own interpreter: a version manager's shim on the PATH would cost
  // every test a chain of shell scripts.
  const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const int rc = ::posix_spawnp(&pid_, python, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    pid_ = -1;
    throw std::runtime_error(what + ": python3: " + std::strerror(rc));
  }
  // The parent's write end must be closed by now, or a script that ends silently would leave this
  // read waiting forever.
  first_line_ = read_line(out[0]);
  ::close(out[0]);
}

ScriptProcess::~ScriptProcess() { stop(); }

void ScriptProcess::stop() {
  // Makes a second call harmless, and keeps kill from getting -1, which addresses every process it
  // may signal.
  if (pid_ < 0) return;
  ::kill(pid_, stop_signal_);
  int status = 0;
  // Waits without a time limit, so the stop signal must be one that ends the script.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace kv::test
