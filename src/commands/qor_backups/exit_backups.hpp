#pragma once
// The last backups when the program exits: the cloud backup, then the
// WebDAV backup, each only while the session is unlocked and each bounded
// to ExitBound::limit from the start of its run. The window is already
// gone; what these cost is how long the process lingers. Every outcome is
// dropped.
#include <chrono>
#include <functional>

namespace kv {
struct ManagedState;
}

namespace kv::qor {

inline constexpr std::chrono::milliseconds kExitBackupLimit{5000};

struct ExitBound {
  std::chrono::milliseconds limit = kExitBackupLimit;
  // Ends the account service's requests still waiting when the cloud run's
  // time is up (its sign-in renewal included). The program's exit
  // cancellation by default: the exit ends those requests anyway.
  std::function<void()> cancel_service_requests;
};

void cloud_backup_now(ManagedState& state, const ExitBound& bound = {});
void webdav_backup_now(ManagedState& state, const ExitBound& bound = {});

}  // namespace kv::qor
