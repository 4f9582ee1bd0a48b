#pragma once
// Indexes made at every start, beside the versioned schema. They only let
// reads over large stores skip the table; no statement returns other rows
// with them, so they are made with IF NOT EXISTS instead of as a migration
// step, and an older program that opens the file is not disturbed by them.
#include "src/db/connection.hpp"

namespace kv::db {

// Creates the missing ones; cheap when they exist. Throws SqliteError.
void create_read_indexes(Connection& conn);

}  // namespace kv::db
