#pragma once
// A small fixed pool of threads for Qor commands and background work. Jobs
// still queued when the pool is stopped are dropped; running jobs finish.
#include <functional>
#include <thread>
#include <vector>

#include "src/core/job_queue.hpp"

namespace kv {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);
  void stop();

 private:
  JobQueue jobs_;
  std::vector<std::thread> threads_;
};

}  // namespace kv
