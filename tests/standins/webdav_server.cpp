#include "tests/standins/webdav_server.hpp"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "src/core/json.hpp"

namespace kv::test {
namespace {

std::filesystem::path make_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-webdav-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error(std::string("WebDAV test folder: ") + std::strerror(errno));
  return pattern;
}

}  // namespace

WebdavServer::WebdavServer(Account account)
    : account_(std::move(account)), folder_(make_folder()), root_(folder_ / "root") {
  // SIGKILL, not SIGTERM: lighttpd looks at its signal flag only between two
  // waits of up to a second, so a polite stop costs a second now and then.
  // Every request it answered is on disk already; there is nothing to flush.
  try {
    process_ = std::make_unique<ScriptProcess>(
        "WebDAV server", "webdav_server.py",
        std::vector<std::string>{"--root", root_.string(), "--state-dir", (folder_ / "lighttpd").string(),
                                 "--user", account_.user, "--password", account_.password},
        SIGKILL);
  } catch (...) {
    std::filesystem::remove_all(folder_);
    throw;
  }
  const std::string line = process_->first_line();
  try {
    const Json info = Json::parse(line);
    origin_ = info.at("origin").get<std::string>();
  } catch (const std::exception&) {
    process_.reset();
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("the WebDAV server did not start (is lighttpd installed?)");
  }
}

WebdavServer::~WebdavServer() {
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string WebdavServer::url(std::string_view path) const {
  return origin_ + "/" + std::string(path);
}

}  // namespace kv::test
