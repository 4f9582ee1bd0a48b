#pragma once
// Wipes the user's data but the settings, then seeds the default project so
// the app starts over as after its first start.
#include "src/db/db.hpp"

namespace kv {

// Holds the Db lock for its whole run. Throws BackupError.
void clear_all_data(db::Db& db);

}  // namespace kv
