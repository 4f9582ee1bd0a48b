#pragma once
// The error of the task commands; what() is the sentence the page shows.
#include <string>

#include "src/core/errors.hpp"
#include "src/db/connection.hpp"
#include "src/db/db_errors.hpp"

namespace kv {

class TaskError : public CommandError {
 public:
  enum class Kind {
    ProjectMissing,
    ProjectNotOpen,
    ProjectArchived,
    TaskMissing,
    EmptyName,
    ScoreNotPositive,
    Database,
  };

  // Any kind but Database, which carries the database layer's text.
  explicit TaskError(Kind kind);
  static TaskError database(const db::SqliteError& error);

  Kind kind() const { return kind_; }

 private:
  TaskError(Kind kind, const std::string& text) : CommandError(text), kind_(kind) {}
  Kind kind_;
};

// Runs `body`, turning a database failure into TaskError's database variant.
template <typename Body>
auto with_task_db_errors(Body&& body) -> decltype(body()) {
  return db::with_db_errors(TaskError::database, body);
}

}  // namespace kv
