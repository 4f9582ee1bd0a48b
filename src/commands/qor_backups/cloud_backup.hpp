#pragma once
// The cloud backup: the archive, sealed with the data key when the account
// uses end-to-end encryption, registered with the account service and sent
// to storage with the ticket the service hands back; and the list and
// restore of those backups. Restore merges through the app's own import,
// which either takes the whole archive or changes nothing.
#include <chrono>
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/client/backup_calls.hpp"
#include "src/qor/engine/engine.hpp"

namespace kv::qor {

inline constexpr const char* kNoCompleteBackup = "云端暂无已完成的备份";
inline constexpr const char* kDownloadMismatch = "云端备份文件与记录不符（大小或 SHA-256 不同）";

// Seals (or not), registers and uploads `archive` as `name`. The upload ends
// by `upload_deadline` when given. Reply {filename, id, size, status}, with
// the upload reply's "status" as it came (null when it had none).
Json run_cloud_backup(QorEngine& engine, std::string archive, const std::string& name,
                      std::optional<std::chrono::steady_clock::time_point> upload_deadline = std::nullopt);

// The command: exports, names and runs the backup above.
Json qor_backup_now(const QorBridge& bridge);

// GET /backups under the refresh rule.
BackupList engine_list_backups(QorEngine& engine);

// {"backups": [{createdAt, filename, id, seq, sha256, size, status} ...]}.
Json qor_list_backups(QorEngine& engine);

// The service's first complete backup, streamed into a private file of the
// data folder and checked against its entry's size and SHA-256 as it comes
// (never more than the entry's size, nor than kMaxBackupDownloadBytes), then
// opened with the data key when the account uses end-to-end encryption and
// merged. Reply {filename, summary}.
Json qor_restore_latest(const QorBridge& bridge);

}  // namespace kv::qor
