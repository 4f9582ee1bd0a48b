#pragma once
// The Qor edition's two backup loops: the cloud backup every 86,400 seconds
// and the WebDAV check every 60 seconds, each waiting its period before its
// first pass. A loop's wait holds no worker; each pass runs on the worker
// pool, and the next wait starts when the pass is over, so passes of one
// loop never overlap. Errors of a pass are dropped and the loop goes on.
// The passes themselves are the backup commands' (commands/qor_backups):
// the setup is handed them.
#include <chrono>
#include <functional>

#include "src/qor/bridge/timers.hpp"

namespace kv::qor {

inline constexpr std::chrono::seconds kCloudBackupPeriod{86400};
inline constexpr std::chrono::seconds kWebdavCheckPeriod{60};

// Posts a job onto the worker pool.
using Post = std::function<void(std::function<void()>)>;

// Runs `pass` every `period` (the first time after one period) until the
// timers are stopped.
void start_loop(Timers& timers, std::chrono::seconds period, Post post, std::function<void()> pass);

}  // namespace kv::qor
