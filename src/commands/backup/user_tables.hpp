#pragma once
// The user's tables, as a replace import and clearing all data empty them:
// every table but the settings.
#include "src/db/connection.hpp"

namespace kv {

// Deletes every row of the user tables, children before the projects their
// rows refer to. The caller holds the lock and a transaction. Throws
// db::SqliteError.
void clear_user_tables(db::Connection& conn);

}  // namespace kv
