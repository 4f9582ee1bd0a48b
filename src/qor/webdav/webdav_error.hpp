#pragma once
// The WebDAV failures: QorError::state carrying a dotted key the page
// translates, some with a detail after ": " that it shows as it is. A state
// error with such a key goes to the page alone, so a command may let these
// through unchanged.
#include "src/net/http_client.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {

// No "webdav.client: ..." among them: the HTTP layer builds a client
// without failing, and a library it cannot load fails the first request as
// "webdav.network: ...".
inline constexpr const char* kWebdavInvalidUrl = "webdav.invalid_url";
inline constexpr const char* kWebdavAuthFailed = "webdav.auth_failed";
inline constexpr const char* kWebdavNotFound = "webdav.not_found";

// Nothing for 200 to 299; otherwise throws "webdav.auth_failed" (401, 403),
// "webdav.not_found" (404) or "webdav.status: " with the code and its reason
// phrase ("409 Conflict", "599 <unknown status code>").
void webdav_check_status(long status);

// "webdav.network: " and the HTTP layer's own description of the failure.
QorError webdav_network_error(const http::Error& failure);

}  // namespace kv::qor
