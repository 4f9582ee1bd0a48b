#include "tests/support/feeding_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kv::test {

FeedingPipe::FeedingPipe(std::filesystem::path path, std::string text)
    : path_(std::move(path)), text_(std::move(text)) {
  if (::mkfifo(path_.c_str(), 0600) != 0)
    throw std::runtime_error("mkfifo " + path_.string() + ": " + std::strerror(errno));
  feeder_ = std::thread([this] { feed(); });
}

FeedingPipe::~FeedingPipe() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
  feeder_.join();
}

void FeedingPipe::feed() {
  using namespace std::chrono_literals;
  std::unique_lock lock(mutex_);
  if (stopped_.wait_for(lock, 3s, [this] { return stop_; })) return;
  // Opening for writing without blocking succeeds only while a reader has
  // the pipe open, that is, while one is waiting on it.
  while (!stopped_.wait_for(lock, 50ms, [this] { return stop_; })) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    [[maybe_unused]] ssize_t written = ::write(fd, text_.data(), text_.size());
    ::close(fd);
    return;
  }
}

}  // namespace kv::test
