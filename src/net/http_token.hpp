#pragma once
// The token rule of HTTP: a method or a header name is one or more of the
// letters, digits and "!#$%&'*+-.^_`|~". Anything else could end the name
// early or smuggle a second header in, so a text that breaks it is never
// sent.
#include <string_view>

namespace kv::http {

bool is_token(std::string_view text);

}  // namespace kv::http
