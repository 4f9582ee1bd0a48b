#pragma once
// Starts the Qor edition at setup: loads the engine from the session file,
// puts the bridge into the managed state, and starts the start-up sign-in,
// the cloud backup loop and the WebDAV loop, in this order. It cannot fail:
// a missing or unusable session file gives the empty session. Only the read
// of that one small file happens on the calling thread.
#include <filesystem>
#include <functional>
#include <memory>

#include "src/qor/bridge/background_loops.hpp"
#include "src/qor/bridge/host_callbacks.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/bridge/timers.hpp"
#include "src/qor/engine/engine.hpp"
#include "src/router/app_handle.hpp"

namespace kv {
struct ManagedState;
}

namespace kv::qor {

// What the Qor edition needs of the running program.
struct QorHost {
  AppHandle& app;
  ManagedState& state;  // where the bridge goes, and where the tasks find it
  Post post;            // a job onto the worker pool
  Timers& timers;       // what the loops sleep on
  // One pass of each backup loop. The backups are commands, above this
  // folder, so the program hands them in.
  std::function<void(ManagedState&)> cloud_backup_pass;
  std::function<void(ManagedState&)> webdav_backup_pass;
};

// The caller owns the bridge and keeps it until the pool and the timers are
// stopped.
std::unique_ptr<QorBridge> setup_qor(const QorHost& host, std::filesystem::path session_file,
                                     HostCallbacks callbacks, EngineOptions options = {});

}  // namespace kv::qor
