/*
 * The WebDAV settings are converted to and from JSON field by field, with the password copied as
 * it stands in both directions.
 */
#include "src/records/webdav_config.hpp"

namespace kv {

Json to_json(const WebdavConfigData& data) {
  Json out = Json::object();
  out["enabled"] = data.enabled;
  out["url"] = data.url;
  out["username"] = data.username;
  out["password"] = data.password;
  out["lastSuccessAt"] = data.last_success_at ? Json(*data.last_success_at) : Json(nullptr);
  return out;
}

WebdavConfigData read_webdav_config_data(const Json& v) {
  WebdavConfigData data;
  RecordShape shape{"WebdavConfigData",
                    {"enabled", "url", "username", "password", "lastSuccessAt"},
                    {true, true, true, true, false},
                    4};
  // The index is the key's position in the shape above, so reordering the keys means renumbering
  // the cases; the default case takes lastSuccessAt, at index 4.
  read_record(v, shape, [&](size_t i, const Json& f) {
    switch (i) {
      case 0: data.enabled = read_bool(f); break;
      case 1: data.url = read_text(f); break;
      case 2: data.username = read_text(f); break;
      case 3: data.password = read_text(f); break;
      default: data.last_success_at = read_optional_text(&f); break;
    }
  });
  return data;
}

}  // namespace kv
