/*
 * Sends settings commands through a real router and hands back their value or error text, with
 * direct access to the stored rows beside it. The constructor sets the environment before it drops
 * the cached master keys, so that the next key is looked up in the test's own folder.
 */
#pragma once
// A real store behind the router with the settings commands bound, sealing
// under a private key file (no session bus).
#include <gtest/gtest.h>

#include <future>

#include "src/commands/settings/settings_routes.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/router/router.hpp"
#include "src/secrets/master_key.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture() {
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    secrets::forget_master_keys();
    state.db = &store;
    bind_settings_commands(router);
  }
  // The key cache outlives the fixture; without this the next test could seal under a key from a
  // folder that is no longer in use.
  ~SettingsFixture() override { secrets::forget_master_keys(); }

  // Waits on a promise, so it works whether the reply comes during the dispatch or later from the
  // pool.
  Reply call(const std::string& name, Json args = Json::object()) {
    std::promise<Reply> reply;
    Call c{name, std::move(args), &app, [&](Reply r) { reply.set_value(std::move(r)); }};
    EXPECT_TRUE(router.dispatch_command(c)) << name;
    return reply.get_future().get();
  }
  Json ok(const std::string& name, Json args = Json::object()) {
    Reply r = call(name, std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Value) << name << ": " << r.error;
    return r.value;
  }
  std::string error(const std::string& name, Json args = Json::object()) {
    Reply r = call(name, std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Error) << name << " replied " << r.value.dump();
    return r.error;
  }
  std::optional<std::string> row(const std::string& key) {
    auto lock = store.lock();
    return get_setting(lock.conn(), key);
  }
  void put(const std::string& key, const std::string& value) {
    auto lock = store.lock();
    set_setting(lock.conn(), key, value);
  }

  EnvGuard env;
  TempDir dir;
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  FakeApp app;
  // Opens a file inside dir, so it must be declared after it.
  db::Db store{open_test_db(dir.path() / "done.db")};
};

}  // namespace kv::test
