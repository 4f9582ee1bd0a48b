#pragma once
// A named pipe put where a file is expected, for tests of readers that must
// refuse it rather than wait on it. A reader that does wait is not left
// hanging the test: after a few seconds the pipe is fed `text` and closed,
// so such a reader goes on with `text` and the test fails on what it read.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace kv::test {

class FeedingPipe {
 public:
  // Makes the pipe at `path`, whose folder must exist.
  FeedingPipe(std::filesystem::path path, std::string text);
  // Stops feeding; the pipe stays.
  ~FeedingPipe();
  FeedingPipe(const FeedingPipe&) = delete;
  FeedingPipe& operator=(const FeedingPipe&) = delete;

 private:
  void feed();

  std::filesystem::path path_;
  std::string text_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread feeder_;
};

}  // namespace kv::test
