#include "platform/linux/heap_trim.hpp"

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kv::shell {
namespace {

struct Trimmer {
  std::mutex mutex;
  std::condition_variable wake;
  bool pending = false;

  Trimmer() { std::thread([this] { run(); }).detach(); }

  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return pending; });
        pending = false;
      }
      malloc_trim(0);
    }
  }
};

}  // namespace

void trim_heap_soon() {
  // Started on first use and never destroyed: the thread only ever waits or
  // trims, and ends with the process.
  static auto* trimmer = new Trimmer();
  {
    std::lock_guard lock(trimmer->mutex);
    trimmer->pending = true;
  }
  trimmer->wake.notify_one();
}

}  // namespace kv::shell
