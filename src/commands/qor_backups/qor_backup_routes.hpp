#pragma once
// Binds the backup commands of the Qor edition: the cloud backup, list and
// restore; the WebDAV target's configuration, connection test, backup, list
// and restore. The router runs them on the worker pool.
namespace kv {
class Router;

void bind_qor_backup_commands(Router& router);

}  // namespace kv
