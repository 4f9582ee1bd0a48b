/*
 * Lets a test tell its story through commands called by name, then check it in the replies, in the
 * recorded events or straight in the tables. The RoutedStore base is built first and binds both
 * command areas. The zone, clock and folder members follow, and only then does the constructor
 * body open the database. The story helpers go through ok(), so a command that fails is reported
 * as a test failure, while the SQL helpers take the store's lock and bypass the router.
 */
#pragma once
// The routed store with the task and project commands bound, a fixed local
// time zone and a clock the test moves, and the helpers both areas' tests
// write their stories with.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/commands/projects/project_routes.hpp"
#include "src/commands/tasks/task_routes.hpp"
#include "src/db/row_ops.hpp"
#include "src/router/router.hpp"
#include "tests/support/routed_store.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

struct CommandFixture : ::testing::Test, RoutedStore {
  ScopedTimeZone tz{"CST-8"};
  // Must stay below tz, because local_time reads the zone in force: 09:30 under CST-8, which is
  // eight hours ahead of UTC, is the instant 01:30 UTC.
  ScopedClock time{local_time(2025, 3, 1, 9, 30, 0)};
  TempDir dir;

  CommandFixture() : RoutedStore({bind_task_commands, bind_project_commands}) {
    open_store(dir.path() / "done.db");
  }

  void tick(int seconds = 60) { time.clock().advance(std::chrono::seconds(seconds)); }

  std::string now_text() const { return now_rfc3339(); }

  // Runs SQL on the store outside any command.
  void exec(const std::string& sql, const db::Params& params = {}) {
    auto lock = db().lock();
    lock->execute(sql, params);
  }
  std::string text_of(const std::string& sql, const std::string& arg) {
    auto lock = db().lock();
    return db::query_row_str_arg(lock.conn(), sql, arg);
  }
  std::int64_t int_of(const std::string& sql) {
    auto lock = db().lock();
    return db::query_row_no_args(lock.conn(), sql);
  }

  std::string default_project() { return text_of("SELECT id FROM projects WHERE is_default = ?1 LIMIT 1", "1"); }

  std::string new_project(const std::string& name) {
    return ok("create_project", {{"input", {{"name", name}}}})["id"];
  }

  std::string new_task(const std::string& project, const std::string& name,
                       const std::string& value = "normal", std::int64_t score = 30) {
    Json input = {{"projectId", project}, {"name", name}, {"value", value}, {"score", score}};
    return ok("create_task", {{"input", input}})["id"];
  }

  // Takes its arguments at the top level, while the create commands nest theirs under "input".
  Json toggle(const std::string& task, bool done) {
    return ok("toggle_task_done", {{"id", task}, {"done", done}});
  }

  std::vector<std::pair<std::string, Json>> unlock_events() const {
    std::vector<std::pair<std::string, Json>> out;
    // events() hands back a copy made under its lock, so the loop walks a snapshot in the order of
    // emission.
    for (auto& e : app.events())
      if (e.first == "achievements://unlocked") out.push_back(e);
    return out;
  }

  // Expects an array whose objects each have an "id", since a const Json cannot add a missing key.
  // An empty array gives false.
  static bool has_notice(const Json& payload, const std::string& id) {
    for (const Json& n : payload)
      if (n["id"] == id) return true;
    return false;
  }
};

}  // namespace kv::test
