#pragma once
// What a review reads from the settings under the Db lock before it lets the
// lock go: the own provider's configuration, the official-service switch and
// the review language.
#include "src/ai/qor_review_services.hpp"
#include "src/commands/settings/ai_config.hpp"
#include "src/db/connection.hpp"

namespace kv {

struct ReviewSetup {
  AiConfig config;
  bool use_official = false;  // the setting ai_use_official is exactly "1"
  bool chinese = false;
};

// Throws AiError (Sqlite) when the configuration or the switch cannot be read.
ReviewSetup read_review_setup(db::Connection& conn);

// The setting `lang` when it is exactly "zh-CN" or "en"; otherwise the first
// preferred UI language of the system (Chinese for any "zh..." tag). A failed
// read of the setting falls back the same way. True means Chinese.
bool resolve_review_language(db::Connection& conn);

// True for a language tag that begins with "zh" in any case.
bool is_chinese_tag(std::string_view tag);

// The personalization of a review; without the Qor component there is none
// and the temperature is 0.0.
Personalization review_personalization(QorReviewServices* qor, bool chinese, bool goals_check_in);

}  // namespace kv
