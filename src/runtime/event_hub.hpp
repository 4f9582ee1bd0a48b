#pragma once
// The page's event listeners: which page callback hears which event. Emitting
// hands the payload to the platform, which brings it to the page on its UI
// thread; the emitter never waits for the page.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "src/core/json.hpp"

namespace kv {

class EventHub {
 public:
  // `deliver(event, payload, handler ids)` is called on the emitting thread
  // and must not wait for the page (Host::deliver_event).
  using Deliver = std::function<void(const std::string&, const Json&, const Json&)>;
  explicit EventHub(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Returns the listener's id.
  std::uint64_t listen(const std::string& event, std::int64_t handler);
  void unlisten(std::uint64_t id);

  // Safe from any thread.
  void emit(const std::string& event, const Json& payload);
  // Calls `unheard`, under the lock that listen() takes, when nobody listens
  // for the event (AppHandle::emit_or).
  void emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard);

 private:
  struct Listener {
    std::string event;
    std::int64_t handler;
  };
  std::mutex mutex_;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t next_id_ = 1;
  Deliver deliver_;
};

}  // namespace kv
