#pragma once
// The outcome of a sign-in handed over from the web site that no page heard.
// A link that starts the program is often answered before the page listens;
// its "ok" or "fail" waits here until the page, once it listens, takes it.
#include <mutex>
#include <optional>
#include <utility>

#include "src/core/json.hpp"

namespace kv::qor {

class UnheardSignInOutcome {
 public:
  // The payload of "qor://signin-state"; a newer one takes the place of the
  // one kept.
  void keep(Json payload) {
    std::lock_guard lock(mutex_);
    kept_ = std::move(payload);
  }
  // Called whenever the page hears about a sign-in: what it missed before is
  // no longer the latest news.
  void drop() {
    std::lock_guard lock(mutex_);
    kept_.reset();
  }
  // Once only: a second take finds nothing.
  std::optional<Json> take() {
    std::lock_guard lock(mutex_);
    std::optional<Json> out = std::move(kept_);
    kept_.reset();
    return out;
  }

 private:
  std::mutex mutex_;
  std::optional<Json> kept_;
};

}  // namespace kv::qor
