#pragma once
// qor_status, which the page polls every five seconds from several screens
// and so answers from memory alone, and qor_open_website.
#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/engine/engine.hpp"

namespace kv::qor {

// The status as the page reads it: keys in ascending order, all seven
// always present, `email` null when there is none.
Json status_json(const QorStatus& status);

Json qor_status(const QorEngine& engine);

// Opens the maker's account page in the user's browser. Throws
// QorError::state("打开官网失败: ...") with the opener's reason.
void qor_open_website(AppHandle& app);

}  // namespace kv::qor
