#pragma once
// The page's event listeners: which page callback hears which event. Emitting
// hands the payload to the page on the main thread and never waits for it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "src/core/json.hpp"

namespace kv::shell {

class EventHub {
 public:
  // `deliver(event, payload, handler ids)` runs on the main thread.
  using Deliver = std::function<void(const std::string&, const Json&, const Json&)>;
  explicit EventHub(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Returns the listener's id.
  std::uint64_t listen(const std::string& event, std::int64_t handler);
  void unlisten(std::uint64_t id);

  // Safe from any thread.
  void emit(const std::string& event, const Json& payload);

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

}  // namespace kv::shell
