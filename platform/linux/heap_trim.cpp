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

void hand_back_large_frees() {
  // glibc raises its thresholds as large blocks come and go: a block of up
  // to 32 MiB is then carved from its pools instead of a mapping of its
  // own, and up to 64 MiB free at the top of a pool is kept there. A long
  // list's megabyte parts and working texts are such blocks: with 100,000
  // tasks about 30 MiB of them stayed resident after the list had gone,
  // the trims after it notwithstanding. With the thresholds fixed, blocks
  // from 256 KiB up get mappings of their own, unmapped when freed, and a
  // pool's free top past 4 MiB is given back as it forms.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}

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
