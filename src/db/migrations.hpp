#pragma once
#include "src/db/connection.hpp"

namespace kv::db {

// The newest schema version.
inline constexpr int kSchemaVersion = 15;

// Brings the database to the newest version, one transaction per step. A
// failing step is rolled back and its error thrown (SqliteError); the steps
// committed before it stay.
void run_migrations(Connection& conn);

// Applies only the first `target` steps; the migration tests build older
// databases with it.
void run_migrations_to(Connection& conn, int target);

// Inserts the default project when no project exists.
void seed_default_project(Connection& conn);

}  // namespace kv::db
