#pragma once
// What the program owns between start and exit, independent of the window
// system: the managed state the commands read, the worker pool for Qor work,
// the timers the Qor loops sleep on, the router, and the store and the Qor
// bridge once setup has made them.
#include <memory>

#include "src/core/worker_pool.hpp"
#include "src/db/db.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/bridge/timers.hpp"
#include "src/router/managed_state.hpp"
#include "src/router/router.hpp"
#include "src/runtime/deep_link.hpp"

namespace kv {

struct AppCore {
  static constexpr size_t kWorkerThreads = 4;

  AppCore() = default;
  ~AppCore() { stop_background(); }
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // Ends the background work: the timers first, so no loop queues a pass
  // once the pool is stopping, then the pool's running jobs, and only then
  // the bridge those jobs use.
  void stop_background() {
    timers.stop();
    // The sign-in's link handler posts onto this pool: no link may reach it
    // once the pool is going.
    set_deep_link_handler(nullptr);
    pool.stop();
    state.bridge.store(nullptr);
    bridge.reset();
  }

  ManagedState state;
  qor::SystemTimers timers;
  WorkerPool pool{kWorkerThreads};
  Router router{state, pool};
  std::unique_ptr<db::Db> db;               // set by app_setup; lives until the program ends
  std::unique_ptr<qor::QorBridge> bridge;   // set by app_setup
};

}  // namespace kv
