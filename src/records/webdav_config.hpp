#pragma once
// An account's WebDAV backup target, as the page, the engine and the store
// exchange it. The password travels in clear here; only the store seals it.
#include <optional>
#include <string>

#include "src/core/json.hpp"

namespace kv {

struct WebdavConfigData {
  bool enabled = false;
  std::string url;
  std::string username;
  std::string password;
  std::optional<std::string> last_success_at;  // RFC 3339 of the last good backup
  bool operator==(const WebdavConfigData&) const = default;
};

// Keys enabled, url, username, password, lastSuccessAt; the last one null when
// there is none.
Json to_json(const WebdavConfigData& data);
// The first four keys are required, lastSuccessAt may be left out; also
// the array form. Throws JsonReadError.
WebdavConfigData read_webdav_config_data(const Json& v);

}  // namespace kv
