#pragma once
// Builds the application context on a thread of its own with an 8 MiB
// stack, and ends the process (status 101, no window) when that fails.
#include <functional>

#include "app/config/app_context.hpp"

namespace kv::app {

inline constexpr size_t kContextStackBytes = 8u * 1024u * 1024u;

AppContext build_context_on_thread(const std::function<AppContext()>& build);

}  // namespace kv::app
