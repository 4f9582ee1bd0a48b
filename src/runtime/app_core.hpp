#pragma once
// What the program owns between start and exit, independent of the window
// system: the managed state the commands read, the worker pool for Qor work,
// the router, and the store once setup has opened it.
#include <memory>

#include "src/core/worker_pool.hpp"
#include "src/db/db.hpp"
#include "src/router/managed_state.hpp"
#include "src/router/router.hpp"

namespace kv {

struct AppCore {
  static constexpr size_t kWorkerThreads = 4;

  ManagedState state;
  WorkerPool pool{kWorkerThreads};
  Router router{state, pool};
  std::unique_ptr<db::Db> db;  // set by app_setup; lives until the program ends
};

}  // namespace kv
