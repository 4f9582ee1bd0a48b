#pragma once
// The one thread that runs app commands, one at a time in arrival order.
// Its first job is the setup sequence, so a command that arrives early waits
// until the store is ready instead of seeing a half-built state.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "src/core/job_queue.hpp"

namespace kv {

class CommandThread {
 public:
  CommandThread() = default;
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Starts the thread; `setup` runs before any job.
  void start(std::function<void()> setup);

  // Queues an app command.
  void push(std::function<void()> job);

  // Runs `job` at once on the calling thread when setup has finished;
  // otherwise on this thread right after setup, before queued commands.
  void when_ready(std::function<void()> job);

  bool ready() const;

  // Drops the queued jobs, lets the running one finish and joins.
  void stop();

 private:
  void run(std::function<void()> setup);

  JobQueue jobs_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> after_setup_;
  bool ready_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kv
