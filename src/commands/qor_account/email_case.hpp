#pragma once
#include <string>
#include <string_view>

namespace kv::qor {

// The full Unicode lower-case mapping (final sigma included), as an account's
// e-mail address is sent and kept. Nothing is trimmed.
std::string lower_case_email(std::string_view email);

}  // namespace kv::qor
