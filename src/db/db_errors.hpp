#pragma once
// The one way a command area turns a database failure into its own error.
// Each area says how it words one (its own text with the database's message,
// or a key that keeps the message from the page) and runs its store work
// inside; nothing else is caught.
#include "src/db/connection.hpp"

namespace kv::db {

// Runs `body`; a SqliteError it throws leaves as `wrap(error)`, the area's
// own error.
template <typename Wrap, typename Body>
auto with_db_errors(Wrap&& wrap, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const SqliteError& e) {
    throw wrap(e);
  }
}

}  // namespace kv::db
