#pragma once
// How the AI commands word a database failure: AiError's Sqlite variant,
// "ai.sqlite: " and the database's own text.
#include "src/ai/ai_error.hpp"
#include "src/db/db_errors.hpp"

namespace kv {

template <typename Body>
auto with_ai_db_errors(Body&& body) -> decltype(body()) {
  return db::with_db_errors([](const db::SqliteError& e) { return AiError::sqlite(e.what()); },
                            body);
}

}  // namespace kv
