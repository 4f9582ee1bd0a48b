#pragma once
// Where updates may come from: HTTPS addresses only. A test build may also
// use plain http on the loopback interface (127.0.0.0/8, ::1, localhost),
// where its stand-in server runs; nothing leaves the machine there.
#include <string_view>

namespace kv::updates {

bool is_allowed_update_url(std::string_view url, bool allow_loopback_http);

}  // namespace kv::updates
