/*
 * Runs setup, then the jobs that waited for it, then the queue, all on one thread. The mutex
 * guards both flags and the waiting list.
 */
#include "src/runtime/command_thread.hpp"

namespace kv {

CommandThread::~CommandThread() { stop(); }

void CommandThread::start(std::function<void()> setup) {
  thread_ = std::thread([this, setup = std::move(setup)]() mutable { run(std::move(setup)); });
}

void CommandThread::push(std::function<void()> job) { jobs_.push(std::move(job)); }

void CommandThread::when_ready(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!ready_) {
      after_setup_.push_back(std::move(job));
      return;
    }
  }
  // Called with the mutex released, so the job may itself call when_ready() or ready().
  job();
}

bool CommandThread::ready() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

void CommandThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    after_setup_.clear();
  }
  jobs_.close();
  // A job that calls stop() runs on this very thread, which cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CommandThread::run(std::function<void()> setup) {
  setup();
  std::vector<std::function<void()>> waiting;
  {
    // Flag and swap share one lock: a job either made the list in time or sees ready_, so none is
    // stranded.
    std::lock_guard lock(mutex_);
    ready_ = true;
    waiting.swap(after_setup_);
  }
  for (auto& job : waiting) job();
  jobs_.serve();
}

}  // namespace kv
