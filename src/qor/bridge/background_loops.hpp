#pragma once
// The Qor edition's two backup loops: the cloud backup every 86,400 seconds
// and the WebDAV check every 60 seconds, each waiting its period before its
// first pass. A loop's wait holds no worker; each pass runs on the worker
// pool, and the next wait starts when the pass is over, so passes of one
// loop never overlap. Errors of a pass are dropped and the loop goes on.
#include <chrono>
#include <functional>

#include "src/qor/bridge/timers.hpp"
#include "src/qor/webdav/webdav_client.hpp"

namespace kv {
struct ManagedState;
}

namespace kv::qor {

inline constexpr std::chrono::seconds kCloudBackupPeriod{86400};
inline constexpr std::chrono::seconds kWebdavCheckPeriod{60};

// Posts a job onto the worker pool.
using Post = std::function<void(std::function<void()>)>;

// Runs `pass` every `period` (the first time after one period) until the
// timers are stopped.
void start_loop(Timers& timers, std::chrono::seconds period, Post post, std::function<void()> pass);

// One pass of each loop; errors are the caller's to drop.
// The cloud pass backs up when the session is unlocked and signed in (a
// signed-out session would build an archive only to stop before the first
// request).
void cloud_backup_pass(ManagedState& state);
// The WebDAV pass backs up when an account is signed in, its target stored,
// enabled and due (webdav_due.hpp), and its data key in memory: an account
// without end-to-end encryption has none, and is skipped before anything
// is exported. The folder is probed first, so wrong credentials or a server
// that is down cost one small request a minute, never a fresh archive.
void webdav_backup_pass(ManagedState& state, const WebdavOptions& options = {});

}  // namespace kv::qor
