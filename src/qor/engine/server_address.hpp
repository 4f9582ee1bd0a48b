#pragma once
// Which account-service addresses the session accepts: https only, and plain
// http only for this computer (127.0.0.0/8, ::1, localhost), where a test's
// stand-in runs. Tokens and the login proof go to this address, so the rule
// holds both when the user sets it and when the session file is read.
#include <optional>
#include <string>
#include <string_view>

namespace kv::qor {

// Why `url` is refused, or none when it is acceptable. The empty text stands
// for the built-in address and is accepted.
std::optional<std::string> server_address_problem(std::string_view url);

}  // namespace kv::qor
