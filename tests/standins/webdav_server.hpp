#pragma once
// A real WebDAV server for the tests: Debian's lighttpd with mod_webdav and
// Basic authorization on an ephemeral loopback port, serving a folder of the
// test's own. webdav_server.py beside this file writes its configuration and
// becomes the server; this fixture starts it, reads where it listens, and
// stops it by its pid. The port is bound before lighttpd starts, so the
// server takes requests from the moment the constructor returns.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tests/standins/script_process.hpp"

namespace kv::test {

struct WebdavAccount {
  std::string user = "alice";
  // A blank at the end: a password must reach the server exactly as typed.
  std::string password = "s3cret pass ";
};

class WebdavServer {
 public:
  using Account = WebdavAccount;

  // Throws std::runtime_error when the server cannot be started (lighttpd
  // missing, say).
  explicit WebdavServer(Account account = {});
  ~WebdavServer();
  WebdavServer(const WebdavServer&) = delete;
  WebdavServer& operator=(const WebdavServer&) = delete;

  const std::string& origin() const { return origin_; }  // "http://127.0.0.1:PORT"
  // origin() + "/" + path.
  std::string url(std::string_view path) const;
  // The served folder on disk: what a test puts there, the server lists.
  const std::filesystem::path& root() const { return root_; }
  const Account& account() const { return account_; }
  pid_t pid() const { return process_->pid(); }

 private:
  Account account_;
  std::filesystem::path folder_;
  std::filesystem::path root_;
  std::string origin_;
  std::unique_ptr<ScriptProcess> process_;
};

}  // namespace kv::test
