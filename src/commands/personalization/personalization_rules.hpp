#pragma once
// What a saved AI personalization may hold, and the tidy form it is stored
// in.
#include "src/records/ai_personalization.hpp"

namespace kv {

// The record as it is stored, or AiPersonalizationError for the first rule it
// breaks, checked in this order whatever `enabled` says:
// - role: trimmed, at most 60 characters;
// - goals: one per line, each trimmed, empty and repeated lines dropped, each
//   at most 60 characters (tested line by line), at most 3 kept;
// - tone: anything but "encouraging", "direct" or "concise" exactly becomes
//   "encouraging";
// - focus: comma-separated, each piece trimmed, kept only when it is one of
//   the four keys exactly and not a repeat, joined again without spaces;
// - temperature: from 0.0 to 2.0, both included, kept unrounded.
// Lengths count characters, not bytes.
AiPersonalizationData normalize_ai_personalization(const AiPersonalizationData& data);

}  // namespace kv
