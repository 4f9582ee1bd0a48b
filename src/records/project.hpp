#pragma once
// The project record as the store reads it and the page receives it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/json.hpp"
#include "src/db/connection.hpp"

namespace kv {

enum class ProjectStatus { Active, Live, Archived };

const char* project_status_text(ProjectStatus status);

struct Project {
  std::string id;
  std::string name;
  std::string icon;
  std::string description;
  std::int64_t priority = 50;
  ProjectStatus status = ProjectStatus::Active;
  bool is_default = false;
  bool is_core = false;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> launched_at;
  std::optional<std::string> archived_at;
  // Kept as the stored text ("active" or "live"), not as a status.
  std::optional<std::string> archived_from_status;
  // Weighted minutes of the done tasks; computed on every read, never stored.
  double total_score = 0;
};

// The columns every project query selects, in this order.
inline constexpr std::string_view PROJECT_COLS =
    "id, name, icon, description, priority, status, is_default, is_core, created_at, "
    "updated_at, launched_at, archived_at, archived_from_status";

// Reads the PROJECT_COLS of the current row by name; total_score stays 0.
// Throws db::SqliteError, also for a status text outside the three.
Project project_from_row(const db::Row& row);

Json to_json(const Project& project);
Json to_json(const std::vector<Project>& projects);

// What a period review tells about each project its tasks belong to.
struct ProjectBrief {
  std::string name;
  bool core = false;
  std::string description;
};

}  // namespace kv
