/*
 * Hands jobs from pushing threads to threads waiting in serve; after close, serve returns before
 * taking another job.
 */
#include "src/core/job_queue.hpp"

namespace kv {

void JobQueue::push(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void JobQueue::serve() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
      if (closed_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs with the lock released, so a job may itself push or close.
    job();
  }
}

void JobQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
}

}  // namespace kv
