#pragma once
// What a saved WebDAV target may hold.
#include "src/records/webdav_config.hpp"

namespace kv {

// The target as it is stored, or WebdavConfigError for the first rule it
// breaks, checked in this order whatever `enabled` says:
// - url: trimmed, at most 512 characters, then starting with "http://" or
//   "https://" (case-sensitive; an empty URL fails here);
// - username: trimmed, required, at most 256 characters;
// - password: required, at most 256 characters, and kept exactly as typed:
//   spaces may belong to a password, so only the test for emptiness looks at
//   a trimmed copy.
// Lengths count characters, not bytes. lastSuccessAt passes untouched.
WebdavConfigData check_webdav_config(const WebdavConfigData& data);

}  // namespace kv
