/*
 * Gives a settings test its own database and configuration directory inside one temporary
 * directory. The environment is set before the store opens, and row and put bypass the routed
 * commands, reading and writing settings under the store's lock.
 */
#pragma once
// The routed store with the settings commands bound, sealing under a private
// key file (no session bus).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/commands/settings/settings_routes.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/secrets/master_key.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/routed_store.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

class SettingsFixture : public ::testing::Test, public RoutedStore {
 protected:
  SettingsFixture() : RoutedStore({bind_settings_commands}) {
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    // Keys are dropped before the store opens and again in the destructor, so one remembered under
    // an earlier test's directory is not reused.
    secrets::forget_master_keys();
    open_store(dir.path() / "done.db");
  }
  ~SettingsFixture() override { secrets::forget_master_keys(); }

  std::optional<std::string> row(const std::string& key) {
    auto lock = db().lock();
    return get_setting(lock.conn(), key);
  }
  void put(const std::string& key, const std::string& value) {
    auto lock = db().lock();
    set_setting(lock.conn(), key, value);
  }

  EnvGuard env;
  TempDir dir;
};

}  // namespace kv::test
