/*
 * Runs task and project commands against a real database at a time the test controls. Tests act
 * through the helpers, which build a command's arguments, dispatch it and check the kind of reply,
 * then look at the rows with SQL or at the events the app handle recorded. Time stands where the
 * fixture put it until a test calls tick, so stored times can be predicted exactly.
 */
#pragma once
// A router with the task and project commands bound to a real database file,
// a recording app handle, a fixed local time zone and a clock the test moves.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/commands/projects/project_routes.hpp"
#include "src/commands/tasks/task_routes.hpp"
#include "src/db/row_ops.hpp"
#include "src/router/router.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

struct CommandFixture : ::testing::Test {
  // In POSIX notation the sign is reversed: CST-8 is eight hours ahead of UTC, without summer
  // time. The starting time below, 09:30 local, is therefore 01:30 UTC.
  ScopedTimeZone tz{"CST-8"};
  // Must follow tz, because local_time reads its arguments in the zone in force.
  ScopedClock time{local_time(2025, 3, 1, 9, 30, 0)};
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  FakeApp app;
  TempDir dir;
  db::Db store{open_test_db(dir.path() / "done.db")};

  CommandFixture() {
    state.db = &store;
    bind_task_commands(router);
    bind_project_commands(router);
  }

  Reply call(const std::string& name, Json args = Json::object()) {
    std::optional<Reply> got;
    // The reply lands in a local and is read straight after the dispatch, so this helper suits
    // commands that answer before dispatch_command returns.
    Call c{name, std::move(args), &app, [&](Reply r) { got = std::move(r); }};
    EXPECT_TRUE(router.dispatch_command(c)) << name;
    EXPECT_TRUE(got.has_value()) << name;
    // A missing reply has already failed the check above; the empty reply avoids reading an
    // optional without a value.
    return got ? std::move(*got) : Reply::none();
  }

  // The reply value of a call that must succeed.
  Json ok(const std::string& name, Json args = Json::object()) {
    Reply r = call(name, std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Value) << name << ": " << r.error;
    return r.value;
  }

  // The error text of a call that must fail.
  std::string err(const std::string& name, Json args = Json::object()) {
    Reply r = call(name, std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Error) << name << " replied " << r.value.dump();
    return r.error;
  }

  // With the default, 09:30:00 becomes 09:31:00, enough to give two actions different times.
  void tick(int seconds = 60) { time.clock().advance(std::chrono::seconds(seconds)); }

  std::string now_text() const { return now_rfc3339(); }

  // Runs SQL on the store outside any command.
  void exec(const std::string& sql, const db::Params& params = {}) {
    auto lock = store.lock();
    lock->execute(sql, params);
  }
  std::string text_of(const std::string& sql, const std::string& arg) {
    auto lock = store.lock();
    return db::query_row_str_arg(lock.conn(), sql, arg);
  }
  std::int64_t int_of(const std::string& sql) {
    auto lock = store.lock();
    return db::query_row_no_args(lock.conn(), sql);
  }

  std::string default_project() { return text_of("SELECT id FROM projects WHERE is_default = ?1 LIMIT 1", "1"); }

  std::string new_project(const std::string& name) {
    // The create commands take their fields nested under "input", while toggle_task_done takes
    // them at the top level.
    return ok("create_project", {{"input", {{"name", name}}}})["id"];
  }

  std::string new_task(const std::string& project, const std::string& name,
                       const std::string& value = "normal", std::int64_t score = 30) {
    Json input = {{"projectId", project}, {"name", name}, {"value", value}, {"score", score}};
    return ok("create_task", {{"input", input}})["id"];
  }

  Json toggle(const std::string& task, bool done) {
    return ok("toggle_task_done", {{"id", task}, {"done", done}});
  }

  std::vector<std::pair<std::string, Json>> unlock_events() const {
    std::vector<std::pair<std::string, Json>> out;
    for (auto& e : app.events())
      if (e.first == "achievements://unlocked") out.push_back(e);
    return out;
  }

  // The payload is an array of notices, since one event can announce several; an empty array gives
  // false.
  static bool has_notice(const Json& payload, const std::string& id) {
    for (const Json& n : payload)
      if (n["id"] == id) return true;
    return false;
  }
};

}  // namespace kv::test
