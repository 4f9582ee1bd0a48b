/*
 * Writes rows directly into a migrated database, past the commands and whatever they would compute
 * or check. The add methods for projects and tasks return the row's id, so a project's id can be
 * passed on to the tasks put in it. Tasks without an id of their own are numbered from one counter
 * shared by the three task helpers. Creation times are fixed texts, so results do not depend on
 * when the test runs.
 */
#pragma once
// A small real store for the period, achievement and analysis tests: projects
// and tasks are written with plain SQL so each test states exactly the rows
// it relies on (completion texts included).
#include <string>

#include "src/db/connection.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

class TaskStore {
 public:
  TaskStore() : conn_(open_test_db(dir_.path() / "done.db")) {
    // The row exists already, because open_test_db seeds the default project.
    default_project_ = db::query_one<std::string>(
        conn_, "SELECT id FROM projects WHERE is_default = 1", {},
        [](const db::Row& r) { return r.text(0); });
  }

  db::Connection& conn() { return conn_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  const std::string& default_project() const { return default_project_; }

  std::string add_project(const std::string& id, const std::string& name,
                          const std::string& icon = "📁", const std::string& status = "active",
                          int is_core = 0) {
    conn_.execute(
        "INSERT INTO projects (id, name, icon, status, is_core, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00')",
        {id, name, icon, status, std::int64_t{is_core}});
    return id;
  }

  // A done task whose `completed_at` is stored exactly as given.
  std::string add_done(const std::string& project, const std::string& value, std::int64_t score,
                       const std::string& completed_at, std::string id = "") {
    // A given id leaves the counter alone: a first call without one makes t1, a call with "x"
    // keeps "x", and the next makes t2. An id such as "t2" chosen by hand can therefore clash with
    // a later generated one.
    if (id.empty()) id = "t" + std::to_string(++counter_);
    conn_.execute(
        "INSERT INTO tasks (id, project_id, name, value, score, status, created_at, updated_at, "
        "completed_at) VALUES (?1, ?2, ?3, ?4, ?5, 'done', '2020-01-01T00:00:00+00:00', "
        "'2020-01-01T00:00:00+00:00', ?6)",
        {id, project, "task " + id, value, score, completed_at});
    return id;
  }

  // The insert leaves completed_at out, so the row has the done status while that column keeps its
  // schema default.
  std::string add_done_without_completion(const std::string& project, const std::string& value,
                                          std::int64_t score) {
    std::string id = "t" + std::to_string(++counter_);
    conn_.execute(
        "INSERT INTO tasks (id, project_id, name, value, score, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 'done', '2020-01-01T00:00:00+00:00', "
        "'2020-01-01T00:00:00+00:00')",
        {id, project, "task " + id, value, score});
    return id;
  }

  // Neither status nor value is named in the insert, so both come from the schema's defaults; that
  // the task counts as pending rests on the default status.
  std::string add_pending(const std::string& project, std::int64_t score) {
    std::string id = "t" + std::to_string(++counter_);
    conn_.execute(
        "INSERT INTO tasks (id, project_id, name, score, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, '2020-01-01T00:00:00+00:00', '2020-01-01T00:00:00+00:00')",
        {id, project, "task " + id, score});
    return id;
  }

  // The type and period key are stored as given, without a check that they fit together.
  void add_report(const std::string& type, const std::string& key,
                  const std::string& content = "review") {
    conn_.execute(
        "INSERT INTO analysis_reports (type, period_key, content, created_at) "
        "VALUES (?1, ?2, ?3, '2026-01-01T00:00:00+00:00')",
        {type, key, content});
  }

 private:
  // Must be declared before conn_: the folder has to exist when the database is opened, and the
  // reverse order of destruction closes the connection before the folder is removed.
  TempDir dir_;
  db::Connection conn_;
  std::string default_project_;
  int counter_ = 0;
};

}  // namespace kv::test
