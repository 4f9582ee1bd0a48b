#pragma once
// A session handed over from the web site that waits for the user's word.
// Any page the user visits can open a sign-in link, so the exchange's result
// is never put in place by itself: it is held here until the page answers,
// and dropped when the page declines or a newer link takes its place.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "src/qor/client/service_calls.hpp"
#include "src/qor/engine/qor_state.hpp"

namespace kv::qor {

struct HeldSignIn {
  ExchangeResponse reply;
  std::string device_id;   // the id the exchange was made for
  QorState started_from;   // the session when the link arrived
};

class PendingSignIn {
 public:
  void hold(HeldSignIn held) {
    std::lock_guard lock(mutex_);
    held_ = std::move(held);
  }
  // The account the waiting sign-in would sign in, if one waits.
  std::optional<std::string> email() const {
    std::lock_guard lock(mutex_);
    if (!held_) return std::nullopt;
    return held_->reply.email;
  }
  std::optional<HeldSignIn> take() {
    std::lock_guard lock(mutex_);
    std::optional<HeldSignIn> out = std::move(held_);
    held_.reset();
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<HeldSignIn> held_;
};

}  // namespace kv::qor
