/*
 * Maps listener ids to an event name and a page callback, and turns each emit into one delivery
 * with the matching callbacks.
 */
#include "src/runtime/event_hub.hpp"

namespace kv {

std::uint64_t EventHub::listen(const std::string& event, std::int64_t handler) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  listeners_[id] = Listener{event, handler};
  return id;
}

void EventHub::unlisten(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void EventHub::emit(const std::string& event, const Json& payload) {
  emit_or(event, payload, [] {});
}

void EventHub::emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard) {
  Json handlers = Json::array();
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, listener] : listeners_)
      if (listener.event == event) handlers.push_back(listener.handler);
    if (handlers.empty()) {
      // Still under the mutex, so no listener can slip in between the check and this call;
      // `unheard` must not call back into the hub.
      unheard();
      return;
    }
  }
  // Outside the lock, so delivery does not hold up listen() or unlisten().
  deliver_(event, payload, handlers);
}

}  // namespace kv
