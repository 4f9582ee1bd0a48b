#pragma once
// The official AI service as the reviews reach it: one prompt answered by the
// account service's AI for the signed-in account. It needs only the access
// token, so it works while the data key is locked, and it survives one
// expiry of that token by the refresh rule.
#include <chrono>
#include <string>

#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/client/service_calls.hpp"

namespace kv::qor {

// Waits on the calling thread, which must not be one of the worker pool's:
// each request ends within `bound`, and the engine lock is held only for the
// short steps of the refresh rule, never while a request is under way.
// `bridge` null: QorError::state("Qor 组件未初始化") and nothing is sent.
// Throws QorError.
std::string official_ai_chat(QorBridge* bridge, const std::string& system, const std::string& user,
                             double temperature, std::chrono::milliseconds bound = kOfficialAiBound);

}  // namespace kv::qor
