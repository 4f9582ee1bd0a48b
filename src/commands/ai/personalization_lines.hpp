#pragma once
// The lines an account's AI personalization adds to a review: a style text
// for the system prompt (tone, focus, and for a period review the goals
// check-in), a profile text for the user message (role, focus, numbered
// goals) and the temperature of the call. Built from the record as stored,
// so a row that came in through an import (odd tone, blank goal lines,
// unknown focus keys) still reads sensibly.
#include <optional>
#include <string>
#include <string_view>

#include "src/ai/qor_review_services.hpp"
#include "src/records/ai_personalization.hpp"

namespace kv {

std::string focus_label_zh(std::string_view key);
std::string focus_label_en(std::string_view key);

// No record (nobody signed in, nothing stored, a failed read) gives two empty
// texts and 0.7; a record switched off still gives its own temperature.
// `want_goals` is true for a period review and false for a project review.
Personalization personalization_lines(const std::optional<AiPersonalizationData>& record, bool chinese,
                                      bool want_goals);

}  // namespace kv
