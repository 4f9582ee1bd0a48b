#include "src/runtime/command_thread.hpp"

namespace kv {

CommandThread::~CommandThread() { stop(); }

void CommandThread::start(std::function<void()> setup) {
  thread_ = std::thread([this, setup = std::move(setup)]() mutable { run(std::move(setup)); });
}

void CommandThread::push(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandThread::when_ready(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!ready_) {
      after_setup_.push_back(std::move(job));
      return;
    }
  }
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
    jobs_.clear();
    after_setup_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CommandThread::run(std::function<void()> setup) {
  setup();
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    waiting.swap(after_setup_);
  }
  for (auto& job : waiting) job();
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace kv
