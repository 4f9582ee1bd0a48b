// The Qor edition started by the real setup sequence.
#include <gtest/gtest.h>

#include <thread>

#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/engine/state_file.hpp"
#include "src/runtime/app_core.hpp"
#include "src/runtime/app_setup.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

class QorSetupTest : public ::testing::Test {
 protected:
  QorSetupTest() {
    env.set("XDG_DATA_HOME", dir.path().string());
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  fs::path session_file() const { return dir.path() / "Kelvarion" / qor::kStateFileName; }

  test::TempDir dir;
  test::EnvGuard env;
  test::FakeApp app;
};

TEST_F(QorSetupTest, AFirstStartHasTheBridgeAndSendsNothing) {
  AppCore core;
  app_setup(app, core, {"/usr/bin/kelvarion"});
  ASSERT_NE(core.state.bridge.load(), nullptr);
  EXPECT_EQ(core.state.bridge.load(), core.bridge.get());
  EXPECT_FALSE(core.bridge->engine().status().logged_in);
  // Nothing is written until the session changes.
  EXPECT_FALSE(fs::exists(session_file()));
}

// A stored sign-in renews its tokens at start, once, and the program still
// stops at once with both loops waiting their first period.
TEST_F(QorSetupTest, AStoredSessionSignsInAgainOnceAtStart) {
  test::QorStandin standin;
  test::StandinAccount account = test::put_account(standin, "ada@example.test", "pw");
  const qor::QorState stored = test::signed_in_session(standin, account);
  qor::write_state_file(stored, session_file());
  const int before = standin.count("POST /auth/login");
  {
    AppCore core;
    app_setup(app, core, {"/usr/bin/kelvarion"});
    qor::QorEngine& engine = core.bridge->engine();
    EXPECT_TRUE(engine.status().logged_in);
    EXPECT_FALSE(engine.status().unlocked);
    while (engine.state().access_token == stored.access_token) std::this_thread::yield();
    EXPECT_EQ(standin.count("POST /auth/login"), before + 1);
    EXPECT_EQ(qor::read_state_file(session_file()).access_token, engine.state().access_token);
  }
  EXPECT_EQ(standin.count("POST /auth/login"), before + 1);
}

}  // namespace
}  // namespace kv
