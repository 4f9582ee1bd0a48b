#pragma once
#include <string>

#include "src/core/errors.hpp"

namespace kv {

// A WebDAV target refused before it is stored. Its text is a key the page
// translates; the rejected value is never part of it.
class WebdavConfigError : public CommandError {
 public:
  static WebdavConfigError url_too_long() { return {"webdav.url_too_long"}; }
  static WebdavConfigError invalid_url() { return {"webdav.invalid_url"}; }
  static WebdavConfigError username_required() { return {"webdav.username_required"}; }
  static WebdavConfigError username_too_long() { return {"webdav.username_too_long"}; }
  static WebdavConfigError password_required() { return {"webdav.password_required"}; }
  static WebdavConfigError password_too_long() { return {"webdav.password_too_long"}; }

 private:
  WebdavConfigError(const char* key) : CommandError(key) {}
};

}  // namespace kv
