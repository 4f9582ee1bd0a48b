#pragma once
// One pass of each backup loop (qor/bridge/background_loops.hpp); errors are
// the caller's to drop.
#include "src/qor/webdav/webdav_client.hpp"

namespace kv {
struct ManagedState;
}

namespace kv::qor {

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
