/*
 * Gives review command tests a temporary database, a redirected data folder, a fixed clock and
 * scripted services. A test derives from ReviewFixture, fills the store through its helpers, which
 * each take the database lock for themselves, and runs the command inside outcome to get a
 * comparable text. FakeQor is not a member of the fixture: a test that needs one creates it, sets
 * its answers and then reads what it was asked. The order of the fixture's members matters,
 * because the zone, the folder and the environment must be in place before the clock and the
 * database that use them.
 */
#pragma once
// A store, a data folder, a fixed clock and a provider stand-in for the
// review commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "src/ai/ai_client.hpp"
#include "src/ai/qor_review_services.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/core/json.hpp"
#include "tests/standins/provider_standin.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

// Sets (or unsets, for nullptr) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The pointer leads into the environment itself, so the text is copied before setenv or
    // unsetenv can invalidate it.
    const char* old = std::getenv(name);
    if (old) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // A variable that was unset is unset again, not left empty. Scopes on the same name must end in
  // reverse order, or an inner value is restored last.
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A Qor component with a signed-in account, scripted by the test.
class FakeQor : public QorReviewServices {
 public:
  std::string official_ai_chat(const std::string& system, const std::string& user,
                               double temperature) override {
    // Counting and recording come before the throw, so a test can also check the arguments of a
    // failed call.
    ++official_calls;
    last_system = system;
    last_user = user;
    last_temperature = temperature;
    // The error stays set, so later calls fail too until the test resets it.
    if (official_error) throw *official_error;
    return official_answer;
  }
  Personalization personalization_prompt(bool chinese, bool goals_check_in) override {
    asked_chinese = chinese;
    asked_goals = goals_check_in;
    Personalization p = personalization;
    // Overwrites the flag of the scripted value: it is true only if the caller asked for the
    // check-in and has_goals is set.
    p.goals_check_in = goals_check_in && has_goals;
    return p;
  }
  std::optional<WorkSchedule> signed_in_work_schedule() override { return schedule; }

  std::optional<OfficialAiError> official_error;
  std::string official_answer = "official answer";
  Personalization personalization{"", "", 0.7, false};
  bool has_goals = false;
  std::optional<WorkSchedule> schedule;

  int official_calls = 0;
  std::string last_system, last_user;
  double last_temperature = -1;
  // Empty until the first call, which keeps "not asked" apart from "asked with false".
  std::optional<bool> asked_chinese, asked_goals;
};

class ReviewFixture : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list, so moving a declaration
  // can break the set-up.
  ReviewFixture()
      : tz_("Asia/Shanghai"),
        clock_(local_time(2026, 12, 14, 10, 30)),  // a Monday
        data_home_("XDG_DATA_HOME", (dir_.path() / "xdg").c_str()),
        language_("LANGUAGE", "en_US.UTF-8"),
        db(open_test_db(dir_.path() / "done.db")) {
    fast.limits.head = std::chrono::milliseconds(1500);
    fast.limits.body = std::chrono::milliseconds(1500);
  }

  // Own provider at the stand-in.
  void configure(const std::string& provider = "openai_compatible",
                 std::optional<std::string> key = std::string(ProviderStandin::kKey)) {
    auto lock = db.lock();
    set_setting(lock.conn(), "ai_provider", provider);
    // The address and the model go under the deepseek_ names whichever provider is chosen.
    set_setting(lock.conn(), "deepseek_base_url", standin.base_url());
    set_setting(lock.conn(), "deepseek_model", "deepseek-chat");
    // With nullopt no key is written, but one stored by an earlier call stays.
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

  // The completion time alone decides the status: with a time the task is "done", with nullopt it
  // is "pending".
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

  // Must name the same "xdg" folder that the constructor puts into XDG_DATA_HOME. Nothing is
  // created here.
  std::filesystem::path data_dir() const { return dir_.path() / "xdg" / "Kelvarion"; }

  // Runs `body` and returns "ok" or the error text the page would get.
  template <typename Body>
  static std::string outcome(Body body) {
    // Only CommandError becomes text; another exception leaves the helper and fails the test.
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
  // Declared first and so destroyed last: the database is closed before its folder goes away.
  TempDir dir_;
  ScopedTimeZone tz_;

 protected:
  ScopedClock clock_;

 private:
  ScopedEnv data_home_;
  ScopedEnv language_;
  // Unset for the life of the fixture, so the machine's own locale setting does not reach the code
  // under test.
  ScopedEnv lc_all_{"LC_ALL", nullptr};

 protected:
  db::Db db;
  FakeApp app;
  ProviderStandin standin;
  http::ClientOptions fast;
};

}  // namespace kv::test
