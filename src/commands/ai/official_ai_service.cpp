/*
 * Passes a prompt to the Qor engine and rethrows its QorError as the review's OfficialAiError;
 * other exceptions pass through unchanged.
 */
#include "src/commands/ai/official_ai_service.hpp"

#include "src/qor/bridge/official_ai.hpp"

namespace kv {

std::string OfficialAiService::official_ai_chat(const std::string& system, const std::string& user,
                                                double temperature) {
  try {
    return qor::official_ai_chat(&bridge_, system, user, temperature);
  } catch (const qor::QorError& e) {
    // Only an Api failure keeps its code; NotLoggedIn drops the text too, and the remaining kinds
    // keep just the text.
    switch (e.kind()) {
      case qor::QorError::Kind::Api:
        throw OfficialAiError(OfficialAiError::Kind::Api, e.display(), e.code());
      case qor::QorError::Kind::NotLoggedIn:
        throw OfficialAiError::not_logged_in();
      default:
        throw OfficialAiError(OfficialAiError::Kind::Other, e.display());
    }
  }
}

}  // namespace kv
