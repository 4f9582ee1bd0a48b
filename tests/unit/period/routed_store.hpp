#pragma once
// A TaskStore whose file is also open through a managed Db, with a router
// that has one area's commands bound: commands run as the page calls them
// while the test writes rows through the store's own connection.
#include <future>
#include <memory>

#include "src/router/router.hpp"
#include "tests/support/test_support.hpp"
#include "tests/unit/period/task_fixture.hpp"

namespace kv::test {

struct RoutedStore : ::testing::Test {
  ScopedTimeZone tz{"UTC"};
  ScopedClock clock{local_time(2026, 12, 14, 12)};
  TaskStore store;
  std::unique_ptr<db::Db> db;
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  FakeApp app;

  explicit RoutedStore(void (*bind)(Router&)) {
    db = std::make_unique<db::Db>(open_test_db(store.dir() / "done.db"));
    state.db = db.get();
    bind(router);
  }

  Reply call(const char* command, const Json& args = Json::object()) {
    std::promise<Reply> reply;
    Call c{command, args, &app, [&](Reply r) { reply.set_value(std::move(r)); }};
    EXPECT_TRUE(router.dispatch_command(c));
    return reply.get_future().get();
  }
};

}  // namespace kv::test
