/*
 * Validates a WebDAV target on a copy and returns that copy, throwing at the first broken rule;
 * url and username are measured after trimming, the password with its spaces.
 */
#include "src/commands/webdav/webdav_config_check.hpp"

#include "src/commands/webdav/webdav_config_error.hpp"
#include "src/core/text.hpp"
#include "src/core/utf8.hpp"

namespace kv {
namespace {

constexpr size_t kMaxUrlChars = 512;
constexpr size_t kMaxLoginChars = 256;

bool starts_with(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

WebdavConfigData check_webdav_config(const WebdavConfigData& data) {
  WebdavConfigData out = data;
  out.url = trim_unicode(data.url);
  if (utf8::char_count(out.url) > kMaxUrlChars) throw WebdavConfigError::url_too_long();
  if (!starts_with(out.url, "http://") && !starts_with(out.url, "https://"))
    throw WebdavConfigError::invalid_url();
  out.username = trim_unicode(data.username);
  if (out.username.empty()) throw WebdavConfigError::username_required();
  if (utf8::char_count(out.username) > kMaxLoginChars) throw WebdavConfigError::username_too_long();
  // Three spaces trim to nothing and are refused, while "a" with a space on each side passes and
  // counts as 3 characters.
  if (trim_unicode(data.password).empty()) throw WebdavConfigError::password_required();
  if (utf8::char_count(data.password) > kMaxLoginChars) throw WebdavConfigError::password_too_long();
  return out;
}

}  // namespace kv
