#include "tests/standins/webdav_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "src/core/json.hpp"

extern char** environ;

namespace kv::test {
namespace {

std::filesystem::path make_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-webdav-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error(std::string("WebDAV test folder: ") + std::strerror(errno));
  return pattern;
}

// The first line the starter prints, or "" when it ended without one.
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

// SIGKILL, not SIGTERM: lighttpd looks at its signal flag only between two
// waits of up to a second, so a polite stop costs a second now and then.
// Every request it answered is on disk already; there is nothing to flush.
void stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

WebdavServer::WebdavServer(Account account)
    : account_(std::move(account)), folder_(make_folder()), root_(folder_ / "root") {
  const std::string script = std::string(KV_STANDINS_DIR) + "/webdav_server.py";
  const std::string root = root_.string();
  const std::string state = (folder_ / "lighttpd").string();
  std::vector<std::string> args = {"python3",  script,         "--root",
                                   root,       "--state-dir",  state,
                                   "--user",   account_.user,  "--password",
                                   account_.password};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("WebDAV server: no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Debian's own interpreter: a version manager's shim on the PATH would
  // cost every test a chain of shell scripts.
  const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const int rc = ::posix_spawnp(&pid_, python, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    std::filesystem::remove_all(folder_);
    throw std::runtime_error(std::string("WebDAV server: python3: ") + std::strerror(rc));
  }
  const std::string line = read_line(out[0]);
  ::close(out[0]);
  try {
    const Json info = Json::parse(line);
    origin_ = info.at("origin").get<std::string>();
  } catch (const std::exception&) {
    stop(pid_);
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("the WebDAV server did not start (is lighttpd installed?)");
  }
}

WebdavServer::~WebdavServer() {
  stop(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string WebdavServer::url(std::string_view path) const {
  return origin_ + "/" + std::string(path);
}

}  // namespace kv::test
