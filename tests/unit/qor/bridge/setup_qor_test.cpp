#include "src/qor/bridge/setup_qor.hpp"

#include <gtest/gtest.h>

#include "src/router/managed_state.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor {
namespace {

TEST(SetupQor, PutsTheBridgeInPlaceAndStartsTheSignInAndBothLoops) {
  test::QorHome home;
  test::FakeApp app;
  ManagedState state;
  ManualTimers timers;
  std::vector<std::function<void()>> posted;
  const auto no_pass = [](ManagedState&) {};
  QorHost host{app, state, [&](std::function<void()> job) { posted.push_back(std::move(job)); }, timers,
               no_pass, no_pass};
  std::unique_ptr<QorBridge> bridge = setup_qor(host, home.session_file(), HostCallbacks{}, test::test_engine_options());
  EXPECT_EQ(state.bridge.load(), bridge.get());
  EXPECT_EQ(&bridge->app(), &app);
  // The sign-in is a job on the pool; the loops wait on the timers.
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(timers.pending(), 2u);
  // With nobody signed in the sign-in sends nothing and ends.
  posted[0]();
  EXPECT_EQ(bridge->engine().status().logged_in, false);
  timers.advance(kWebdavCheckPeriod);
  EXPECT_EQ(posted.size(), 2u);
  timers.advance(kCloudBackupPeriod);
  EXPECT_GE(posted.size(), 3u);
  EXPECT_FALSE(home.session_file_exists());
}

}  // namespace
}  // namespace kv::qor
