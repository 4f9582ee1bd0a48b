// What the allocator keeps of a long list's parts once they are freed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/linux/heap_trim.hpp"

namespace kv::shell {
namespace {

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void* touched_block(std::size_t bytes) {
  void* block = std::malloc(bytes);
  std::memset(block, 1, bytes);
  asm volatile("" : : "r"(block) : "memory");
  return block;
}

// As in the program, a block of tens of megabytes (a list's working text)
// comes and goes first, which raises glibc's thresholds unless they are
// fixed; then a worker thread makes a list's megabyte parts and frees them.
TEST(HandBackLargeFrees, MegabytePartsFreedOnAThreadStayResidentNoLonger) {
  std::free(touched_block(std::size_t{24} << 20));
  hand_back_large_frees();
  constexpr int kParts = 32;
  long kept_kib = 0;
  std::thread([&] {
    std::vector<void*> parts;
    for (int i = 0; i < kParts; ++i) parts.push_back(touched_block(std::size_t{1} << 20));
    const long with_parts = resident_kib();
    for (void* part : parts) std::free(part);
    kept_kib = resident_kib() - (with_parts - kParts * 1024);
  }).join();
  EXPECT_LT(kept_kib, kParts * 1024 / 4);
}

}  // namespace
}  // namespace kv::shell
