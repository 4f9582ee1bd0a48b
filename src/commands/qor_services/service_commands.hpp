#pragma once
// The signed-in account's devices and official-AI quota. Each needs only an
// access token (they work while the data key is locked) and runs its request
// under the refresh rule. Failures are QorError, whose text the page shows.
#include <string>

#include "src/core/json.hpp"
#include "src/qor/engine/engine.hpp"

namespace kv::qor {

// {"devices":[{"createdAt","id","lastSeenAt","name","platform"}, ...]} in the
// service's order, nothing added or marked: the page finds this
// installation by the status's deviceId.
Json qor_list_devices(QorEngine& engine);

// Revokes one entry; the local session stays as it is, also for this
// installation's own id.
void qor_revoke_device(QorEngine& engine, const std::string& device_id);

// The quota's eight camelCase keys, values as the service sent them.
Json qor_get_ai_quota(QorEngine& engine);

}  // namespace kv::qor
