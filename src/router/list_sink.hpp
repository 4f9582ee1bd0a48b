#pragma once
// Where a command whose answer is a long list hands over the front of the
// list while it still reads the rest, so that the page can take and read
// each part meanwhile instead of waiting for the whole.
#include <atomic>
#include <cstddef>
#include <string>

namespace kv {

class ListSink {
 public:
  virtual ~ListSink() = default;

  // About how much text a writer gathers before it hands a part over.
  virtual std::size_t part_bytes() const { return std::size_t{1} << 20; }

  // Whole elements of the list, as JSON text separated by commas, in order.
  // Once a part was handed over the answer comes this way: the command's
  // own answer only ends the list (its value is not sent), and an error
  // ends it as that error.
  void elements(std::string text) {
    used_ = true;
    take(std::move(text));
  }

  bool used() const { return used_; }

 protected:
  virtual void take(std::string text) = 0;

 private:
  std::atomic<bool> used_{false};
};

}  // namespace kv
