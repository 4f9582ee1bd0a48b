#pragma once
// The check after a user action: the unlock pass, and the announcement of
// what it unlocked to the page.
#include "src/db/connection.hpp"
#include "src/router/app_handle.hpp"

namespace kv {

// Runs the pass and, when something new was unlocked, emits
// "achievements://unlocked" with the notices. Throws db::SqliteError. The
// caller holds the Db lock.
void unlock_and_notify_achievements(AppHandle& app, db::Connection& conn);

}  // namespace kv
