#pragma once
// Jobs in arrival order for the threads that serve them: the worker pool's
// threads and the command thread run the same loop. Closing drops the jobs
// still queued; a running job finishes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kv {

class JobQueue {
 public:
  // A closed queue drops the job.
  void push(std::function<void()> job);

  // Runs the queued jobs one at a time on the calling thread, waiting for
  // more, until the queue is closed.
  void serve();

  void close();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closed_ = false;
};

}  // namespace kv
