/*
 * Compares the keys in an archive with those in the database, to tell rows that would be new from
 * rows already stored. The totals count rows as they stand, repeats included, while the new counts
 * take each distinct key once, so a new count can be lower than its total even on an empty
 * database.
 */
#include "src/commands/backup/import_preview.hpp"

#include <unordered_set>

#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_file.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"

namespace kv {
namespace {

// Counts the distinct keys of `rows` that `known` does not find, asking once
// per key.
template <typename Row, typename Key, typename Known>
std::uint64_t count_new(const std::vector<Row>& rows, Key key, Known known) {
  std::unordered_set<std::string> seen;
  std::uint64_t fresh = 0;
  for (const Row& row : rows) {
    // A repeated key is skipped before the lookup. Ids a, a, b with only b stored therefore give
    // 1, from two lookups.
    if (!seen.insert(key(row)).second) continue;
    if (!known(row)) ++fresh;
  }
  return fresh;
}

}  // namespace

Json to_json(const ImportPreview& p) {
  Json j = Json::object();
  j["projects"] = p.projects;
  j["tasks"] = p.tasks;
  j["reports"] = p.reports;
  j["logs"] = p.logs;
  j["newProjects"] = p.new_projects;
  j["newTasks"] = p.new_tasks;
  j["newReports"] = p.new_reports;
  j["newLogs"] = p.new_logs;
  return j;
}

// The length in front marks where the first text ends: "ab" and "c" give "2:abc", while "a" and
// "bc" give "1:abc". Plain joining would make both "abc" and lose one in count_new.
std::string pair_key(const std::string& first, const std::string& second) {
  return std::to_string(first.size()) + ':' + first + second;
}

ImportPreview preview_import(db::Db& db, const std::string& path) {
  // Kept until the return, so other holders of this lock cannot change rows between the four
  // counts.
  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  BackupData data = read_backup_file(path);
  ImportPreview p;
  p.projects = data.projects.size();
  p.tasks = data.tasks.size();
  p.reports = data.analysis_reports.size();
  p.logs = data.ai_logs.size();
  with_backup_db_errors([&] {
    p.new_projects = count_new(
        data.projects, [](const ProjectRow& r) { return r.id; },
        [&](const ProjectRow& r) { return project_exists(conn, r.id); });
    p.new_tasks = count_new(
        data.tasks, [](const TaskRow& r) { return r.id; },
        [&](const TaskRow& r) { return task_exists(conn, r.id); });
    p.new_reports = count_new(
        data.analysis_reports, [](const ReportRow& r) { return pair_key(r.type, r.period_key); },
        [&](const ReportRow& r) { return report_exists(conn, r.type, r.period_key); });
    p.new_logs = count_new(
        data.ai_logs, [](const LogRow& r) { return pair_key(r.project_id, r.log_date); },
        [&](const LogRow& r) { return log_row_exists(conn, r.project_id, r.log_date); });
  });
  return p;
}

}  // namespace kv
