#pragma once
// The unlock pass: stores each achievement that is newly reached, once.
#include <string>
#include <vector>

#include "src/db/connection.hpp"

namespace kv {

// Stores every achievement whose rule now holds and that is not stored yet;
// returns the new ids in table order. Throws db::SqliteError. The caller holds
// the Db lock.
std::vector<std::string> unlock_system_achievements(db::Connection& conn);

}  // namespace kv
