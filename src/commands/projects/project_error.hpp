#pragma once
// The error of every project command; what() is the sentence the page shows.
#include <string>

#include "src/core/errors.hpp"
#include "src/db/connection.hpp"
#include "src/db/db_errors.hpp"

namespace kv {

class ProjectError : public CommandError {
 public:
  enum class Kind {
    NotFound,
    Archived,
    HasTasks,
    LastProject,
    EmptyName,
    CoreExists,
    InvalidDirection,
    InvalidLaunchDate,
    NotLive,
    Database,
  };

  // Any kind that carries nothing (not CoreExists, not Database).
  explicit ProjectError(Kind kind);
  // Names the project that already holds the core mark.
  static ProjectError core_exists(const std::string& core_project_name);
  static ProjectError database(const db::SqliteError& error);

  Kind kind() const { return kind_; }

 private:
  ProjectError(Kind kind, const std::string& text) : CommandError(text), kind_(kind) {}
  Kind kind_;
};

// Runs `body`, turning a database failure into ProjectError's database variant.
template <typename Body>
auto with_project_db_errors(Body&& body) -> decltype(body()) {
  return db::with_db_errors(ProjectError::database, body);
}

}  // namespace kv
