#pragma once
// The switch to the official AI service (one setting of this installation,
// whoever is signed in) and the account's AI personalization.
#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/records/ai_personalization.hpp"

namespace kv::qor {

bool qor_get_ai_official(const QorBridge& bridge);
void qor_set_ai_official(const QorBridge& bridge, bool enabled);

// The stored record exactly as stored, or the defaults when there is none.
Json qor_get_ai_personalization(const QorBridge& bridge);
// Tidied and checked by the store; a broken rule fails with its bare key
// ("ai_personalization.too_many_goals") and stores nothing.
void qor_set_ai_personalization(const QorBridge& bridge, const AiPersonalizationData& data);

}  // namespace kv::qor
