#pragma once
// The WebDAV side of the backups: one run (export, seal with the data key,
// upload, keep the ten newest, record the success), the connection test,
// and the list and restore of the files in the user's folder. The file is
// sealed whatever the account's end-to-end setting, so an account without a
// data key cannot back up here at all.
#include <string>

#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/webdav/webdav_client.hpp"
#include "src/records/webdav_config.hpp"

namespace kv::qor {

inline constexpr const char* kWebdavNotConfigured = "webdav.not_configured";
inline constexpr const char* kWebdavDisabled = "webdav.disabled";
inline constexpr const char* kWebdavNoBackups = "webdav.no_backups";

// One backup run with the client limits of `options`. The data key is taken
// before the archive is built, and the client before that, so a locked
// session or an unusable URL costs no export. Reply {filename, size}.
Json run_webdav_backup(const QorBridge& bridge, const WebdavOptions& options = {});

// Creates the folder when it is missing, then checks it answers with these
// credentials. Stores nothing.
void qor_test_webdav(const QorEngine& engine, const WebdavConfigData& data);

// The backup names in the stored target's folder, newest first.
Json qor_webdav_list_backups(const QorBridge& bridge);

// Downloads the newest backup file, opens it with the data key and merges
// it; the reply is the import's counts.
Json qor_webdav_restore_latest(const QorBridge& bridge);

// The account's stored target, the default record when there is none.
Json qor_get_webdav_config(const QorBridge& bridge);
void qor_set_webdav_config(const QorBridge& bridge, const WebdavConfigData& data);

}  // namespace kv::qor
