/*
 * Carries a project from a database row to the JSON the page receives. The row reader takes
 * columns by name and is strict about the status, while the JSON writer renames the fields to
 * camel case and adds the total score. That score is not read from the row, so whoever wants it in
 * the JSON must set it between the two steps.
 */
#include "src/records/project.hpp"

#include <cmath>

namespace kv {

const char* project_status_text(ProjectStatus status) {
  switch (status) {
    case ProjectStatus::Live: return "live";
    case ProjectStatus::Archived: return "archived";
    // Covers Active and also any value outside the enumeration, so the result is never null.
    default: return "active";
  }
}

Project project_from_row(const db::Row& row) {
  Project p;
  // Decided before the other columns are read, so a row with an unknown status throws instead of
  // passing as active.
  std::string status = row.text("status");
  if (status == "active") p.status = ProjectStatus::Active;
  else if (status == "live") p.status = ProjectStatus::Live;
  else if (status == "archived") p.status = ProjectStatus::Archived;
  else throw db::SqliteError(SQLITE_MISMATCH, "invalid project status: " + status);
  p.id = row.text("id");
  p.name = row.text("name");
  p.icon = row.text("icon");
  p.description = row.text("description");
  p.priority = row.integer("priority");
  p.is_default = row.integer("is_default") != 0;
  p.is_core = row.integer("is_core") != 0;
  p.created_at = row.text("created_at");
  p.updated_at = row.text("updated_at");
  p.launched_at = row.optional_text("launched_at");
  p.archived_at = row.optional_text("archived_at");
  p.archived_from_status = row.optional_text("archived_from_status");
  return p;
}

namespace {

// An unset text is written as null, so its key is present in each project's JSON.
Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Json to_json(const Project& p) {
  // Sized once: growing the map would copy the members already in it.
  Json j(Json::value_t::object);
  // 14 is the number of members set below; raise it with each one added.
  j.get_ref<Json::object_t&>().reserve(14);
  j["id"] = p.id;
  j["name"] = p.name;
  j["icon"] = p.icon;
  j["description"] = p.description;
  j["priority"] = p.priority;
  j["status"] = project_status_text(p.status);
  j["isDefault"] = p.is_default;
  j["isCore"] = p.is_core;
  j["createdAt"] = p.created_at;
  j["updatedAt"] = p.updated_at;
  j["launchedAt"] = optional_json(p.launched_at);
  j["archivedAt"] = optional_json(p.archived_at);
  j["archivedFromStatus"] = optional_json(p.archived_from_status);
  // JSON has no form for NaN or infinity, so such a score goes out as null.
  j["totalScore"] = std::isfinite(p.total_score) ? Json(p.total_score) : Json(nullptr);
  return j;
}

Json to_json(const std::vector<Project>& projects) {
  Json list(Json::value_t::array);
  list.get_ref<Json::array_t&>().reserve(projects.size());
  for (const Project& p : projects) list.push_back(to_json(p));
  return list;
}

}  // namespace kv
