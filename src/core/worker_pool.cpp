/*
 * Runs posted jobs on a fixed set of threads that share one queue.
 */
#include "src/core/worker_pool.hpp"

namespace kv {

WorkerPool::WorkerPool(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { jobs_.serve(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(std::function<void()> job) { jobs_.push(std::move(job)); }

void WorkerPool::stop() {
  // Closing must precede joining: a worker thread ends only when serve() returns.
  jobs_.close();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace kv
