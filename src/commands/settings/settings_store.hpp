#pragma once
// Every reader and writer of the `settings` table goes through these two.
#include <optional>
#include <string>

#include "src/db/connection.hpp"

namespace kv {

std::optional<std::string> get_setting(db::Connection& conn, const std::string& key);
void set_setting(db::Connection& conn, const std::string& key, const std::string& value);

}  // namespace kv
