/*
 * Gathers what a review needs from the settings. The configuration and the switch are required, so
 * a failed read of either ends the setup; the language has a fallback and cannot end it that way.
 */
#include "src/commands/ai/review_setup.hpp"

#include <cctype>

#include "src/ai/ai_error.hpp"
#include "src/commands/ai/ai_db_errors.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/core/os_ports.hpp"

namespace kv {

bool is_chinese_tag(std::string_view tag) {
  // The length test comes first so that both characters exist; the casts matter because tolower is
  // undefined for negative char values.
  return tag.size() >= 2 && std::tolower(static_cast<unsigned char>(tag[0])) == 'z' &&
         std::tolower(static_cast<unsigned char>(tag[1])) == 'h';
}

bool resolve_review_language(db::Connection& conn) {
  try {
    // Matched exactly: a stored "zh" or "EN" decides nothing and falls through to the system
    // language.
    std::optional<std::string> lang = read_language_setting(conn);
    if (lang == "zh-CN") return true;
    if (lang == "en") return false;
  } catch (const db::SqliteError&) {
    // Not reported: the system language decides.
  }
  return is_chinese_tag(ui_language().preferred());
}

ReviewSetup read_review_setup(db::Connection& conn) {
  ReviewSetup setup;
  with_ai_db_errors([&] {
    setup.config = load_ai_config(conn);
    setup.use_official = read_official_ai_setting(conn);
  });
  // Needs no wrapper, since resolve_review_language catches SqliteError from the setting itself.
  setup.chinese = resolve_review_language(conn);
  return setup;
}

Personalization review_personalization(QorReviewServices* qor, bool chinese, bool goals_check_in) {
  if (!qor) return {"", "", 0.0, false};
  return qor->personalization_prompt(chinese, goals_check_in);
}

}  // namespace kv
