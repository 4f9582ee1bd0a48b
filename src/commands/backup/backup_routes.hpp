#pragma once

namespace kv {

class Router;

// export_data, pick_backup_file, preview_import, import_data, clear_all_data.
void bind_backup_commands(Router& router);

}  // namespace kv
