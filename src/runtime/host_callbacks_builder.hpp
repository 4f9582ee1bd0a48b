#pragma once
// The host-callback table handed to the Qor edition at setup: each slot
// reaches the store through the managed state at its call, locks it for its
// own operation only, and turns every failure into the text the edition
// reports (the database's own text, a dotted key of the store's checks, a
// backup error's sentence, "数据库锁获取失败" for a poisoned lock).
#include "src/qor/bridge/host_callbacks.hpp"
#include "src/router/managed_state.hpp"

namespace kv {

// `state` must outlive the table; its store must be in place before the
// first call.
qor::HostCallbacks build_host_callbacks(ManagedState& state);

}  // namespace kv
