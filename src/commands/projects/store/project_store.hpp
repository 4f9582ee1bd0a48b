#pragma once
// Every statement on the `projects` table, the backup's part included, save
// the schema's own first row (src/db/migrations.hpp). Each runs on the locked
// connection and throws db::SqliteError, which callers put into their own
// words.
//
// This store is a module of its own, below every command area: the task and
// project areas read each other's tables, and the achievement check that
// both run reads them too.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/project.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// The project with total_score 0; absent when no row has the id.
std::optional<Project> get_project(db::Connection& conn, const std::string& id);

// The project's status text; absent when no project has the id.
std::optional<std::string> get_project_status(db::Connection& conn, const std::string& id);

// Projects in the user's order with the core project first, totals 0; the
// archived ones only when asked for.
std::vector<Project> list_project_rows(db::Connection& conn, bool include_archived);

// The projects in use (not archived) by id, in the user's order.
std::vector<std::string> project_ids_in_order(db::Connection& conn);

std::int64_t count_projects_in_use(db::Connection& conn);
std::int64_t count_live_projects(db::Connection& conn);
std::int64_t count_core_projects(db::Connection& conn);

// The name of the project other than `id` that holds the core mark; absent
// when none does.
std::optional<std::string> core_holder_name(db::Connection& conn, const std::string& id);

// What a period review tells about each of its projects; absent when no row
// has the id.
std::optional<ProjectBrief> get_project_brief(db::Connection& conn, const std::string& id);

// A new active project at the end of the user's order, created at `now`.
void insert_project(db::Connection& conn, const std::string& id, const std::string& name,
                    const std::string& icon, const std::string& description,
                    const std::string& now);
void update_project_fields(db::Connection& conn, const std::string& id, const std::string& name,
                           const std::string& icon, const std::string& description,
                           const std::string& now);
void delete_project_row(db::Connection& conn, const std::string& id);

// Numbers the projects 0, 1, 2 ... in the order of `ids`, all or nothing.
void renumber_projects(db::Connection& conn, const std::vector<std::string>& ids);

// `from_status` is the status text kept to come back to.
void archive_project_row(db::Connection& conn, const std::string& id, const std::string& now,
                         const std::string& from_status);
void reactivate_project_row(db::Connection& conn, const std::string& id, const std::string& status,
                            const std::string& now);
// Live since `launched_at`, which is also the time of the change.
void launch_project_row(db::Connection& conn, const std::string& id, const std::string& launched_at);
void unlaunch_project_row(db::Connection& conn, const std::string& id, const std::string& now);
void set_launch_date_row(db::Connection& conn, const std::string& id, const std::string& date,
                         const std::string& now);
void set_core_mark(db::Connection& conn, const std::string& id, bool core, const std::string& now);

// The backup's part: every row as stored, the existence check of a merge
// and its preview, the update or the insert of one archived row as given,
// and clearing the table.
void each_project_row(db::Connection& conn, const RowVisitor<ProjectRow>& visit);
bool project_exists(db::Connection& conn, const std::string& id);
void update_project_row(db::Connection& conn, const ProjectRow& row);
void insert_project_row(db::Connection& conn, const ProjectRow& row);
void clear_project_rows(db::Connection& conn);

}  // namespace kv
