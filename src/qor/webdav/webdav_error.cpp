/*
 * Sorts HTTP statuses and transport failures into keyed errors. A caller that accepts a status
 * outside 200 to 299 must test for it before calling the check.
 */
#include "src/qor/webdav/webdav_error.hpp"

#include <string>

#include "src/net/http_status.hpp"

namespace kv::qor {

void webdav_check_status(long status) {
  if (status >= 200 && status <= 299) return;
  if (status == 401 || status == 403) throw QorError::state(kWebdavAuthFailed);
  if (status == 404) throw QorError::state(kWebdavNotFound);
  throw QorError::state("webdav.status: " + http::status_text(status));
}

QorError webdav_network_error(const http::Error& failure) {
  return QorError::state(std::string("webdav.network: ") + failure.what());
}

}  // namespace kv::qor
