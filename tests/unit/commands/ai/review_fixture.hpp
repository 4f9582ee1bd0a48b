/*
 * Gives review tests a private world: a temporary folder with a database, a clock and time zone
 * that don't depend on the machine, and a local server in place of the AI provider. A test first
 * calls configure to store the provider settings, adds projects and tasks through the helpers, and
 * then runs a command with the short time limits held here. The helpers write straight to the
 * database, each under its own lock. Error texts and stored files are read back through outcome
 * and data_dir.
 */
#pragma once
// A store, a data folder, a fixed clock and a provider stand-in for the
// review commands.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/ai/ai_client.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/core/json.hpp"
#include "tests/standins/provider_standin.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/fake_qor.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

class ReviewFixture : public ::testing::Test {
 protected:
  ReviewFixture()
      : tz_("Asia/Shanghai"),
        clock_(local_time(2026, 12, 14, 10, 30)),  // a Monday
        db(open_test_db(dir_.path() / "done.db")) {
    // Sends the application's data folder into the temporary directory. The language variables are
    // fixed too, so texts come out in English unless a test stores another language.
    env_.set("XDG_DATA_HOME", (dir_.path() / "xdg").string());
    env_.set("LANGUAGE", "en_US.UTF-8");
    env_.unset("LC_ALL");
    // Short limits let a test with a stalled response fail after 1.5 seconds instead of holding up
    // the run.
    fast.limits.head = std::chrono::milliseconds(1500);
    fast.limits.body = std::chrono::milliseconds(1500);
  }

  // Own provider at the stand-in.
  void configure(const std::string& provider = "openai_compatible",
                 std::optional<std::string> key = std::string(ProviderStandin::kKey)) {
    auto lock = db.lock();
    set_setting(lock.conn(), "ai_provider", provider);
    set_setting(lock.conn(), "deepseek_base_url", standin.base_url());
    set_setting(lock.conn(), "deepseek_model", "deepseek-chat");
    // No key means the setting is left alone. A key stored by an earlier call stays in place.
    if (key) set_setting(lock.conn(), "deepseek_api_key", *key);
  }
  void set(const std::string& key, const std::string& value) {
    auto lock = db.lock();
    set_setting(lock.conn(), key, value);
  }

  void add_project(const std::string& id, const std::string& name, bool core = false,
                   const std::string& description = "") {
    auto lock = db.lock();
    lock.conn().execute(
        "INSERT INTO projects (id, name, icon, description, priority, status, is_default, "
        "sort_order, is_core, created_at, updated_at) VALUES (?1, ?2, '📁', ?3, 50, 'active', 0, 0, "
        "?4, '2026-01-01T00:00:00+08:00', '2026-01-01T00:00:00+08:00')",
        {id, name, description, std::int64_t(core ? 1 : 0)});
  }

  // The completion time also decides the status: with one the task is done, without one it is
  // pending and the column is null.
  void add_task(const std::string& id, const std::string& project, const std::string& name,
                const std::string& value, std::int64_t score,
                const std::optional<std::string>& completed_at,
                const std::string& description = "") {
    auto lock = db.lock();
    lock.conn().execute(
        "INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at, "
        "updated_at, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
        "'2026-01-01T00:00:00+08:00', '2026-01-01T00:00:00+08:00', ?8)",
        {id, project, name, description, value, score,
         std::string(completed_at ? "done" : "pending"), db::opt(completed_at)});
  }

  std::filesystem::path data_dir() const { return dir_.path() / "xdg" / "Kelvarion"; }

  // Runs `body` and returns "ok" or the error text the page would get.
  template <typename Body>
  static std::string outcome(Body body) {
    // Catches command errors alone; another type of exception escapes and fails the test.
    try {
      body();
      return "ok";
    } catch (const CommandError& e) {
      return e.what();
    }
  }

  // The JSON text of a string, as a compact body carries it.
  static std::string quoted(const std::string& s) { return Json(s).dump(); }

 private:
  // Members are built in the order of declaration and destroyed in reverse. The folder comes first
  // because the database file lies in it, and the database is thus closed before the folder goes.
  // The time zone precedes the clock, whose start is given in local time.
  TempDir dir_;
  ScopedTimeZone tz_;

 protected:
  ScopedClock clock_;

 private:
  EnvGuard env_;

 protected:
  db::Db db;
  FakeApp app;
  ProviderStandin standin;
  http::ClientOptions fast;
};

}  // namespace kv::test
