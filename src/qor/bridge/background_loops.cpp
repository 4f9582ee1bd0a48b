#include "src/qor/bridge/background_loops.hpp"

#include <exception>
#include <memory>

namespace kv::qor {
namespace {

// A loop is owned by its pending timer or its queued pass, and by nothing
// else: once the timers are stopped and the pool has dropped its queue, the
// loop is gone with them.
class Loop : public std::enable_shared_from_this<Loop> {
 public:
  Loop(Timers& timers, std::chrono::seconds period, Post post, std::function<void()> pass)
      : timers_(timers), period_(period), post_(std::move(post)), pass_(std::move(pass)) {}

  void arm() {
    timers_.after(period_, [self = shared_from_this()] {
      self->post_([self] {
        try {
          self->pass_();
        } catch (const std::exception&) {
        }
        self->arm();
      });
    });
  }

 private:
  Timers& timers_;
  const std::chrono::seconds period_;
  const Post post_;
  const std::function<void()> pass_;
};

}  // namespace

void start_loop(Timers& timers, std::chrono::seconds period, Post post, std::function<void()> pass) {
  std::make_shared<Loop>(timers, period, std::move(post), std::move(pass))->arm();
}

}  // namespace kv::qor
