#pragma once
#include <string>

namespace kv::http {

// "429 Too Many Requests"; a code without a standard reason phrase gives
// "599 <unknown status code>".
std::string status_text(long code);

}  // namespace kv::http
