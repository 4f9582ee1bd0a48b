/*
 * Decides which AI service answers a review and how a failure is reported. The official service,
 * when switched on, is asked first; if it fails and a key is stored, the same prompts go to the
 * user's own provider. Without a key the official failure is translated into an AiError.
 */
#include "src/ai/review_dispatch.hpp"

namespace kv {
namespace {

std::string ask_own_provider(const ReviewRequest& r, const std::string& key,
                             const http::ClientOptions& options) {
  return ai_chat_request({r.provider, r.base_url, key, r.model, r.system, r.user, r.temperature},
                         options);
}

// The official service's failure as the page should see it when there is no
// own key to fall back on.
AiError official_failure(const OfficialAiError& e) {
  switch (e.kind()) {
    case OfficialAiError::Kind::Api:
      // Only these two codes get a key of their own; any other code falls through to a Request
      // error carrying the display text.
      if (e.code() == "AI_QUOTA_EXCEEDED") return AiError::message("ai.ai_quota_exceeded");
      if (e.code() == "AI_DISABLED") return AiError::message("ai.ai_disabled");
      break;
    case OfficialAiError::Kind::NotLoggedIn:
      return AiError::message("ai.not_logged_in");
    case OfficialAiError::Kind::Other:
      break;
  }
  return AiError::request(e.what());
}

}  // namespace

std::string request_ai_review(QorReviewServices* qor, const ReviewRequest& request,
                              const http::ClientOptions& own_provider) {
  if (request.use_official) {
    try {
      // Thrown inside the try so that a missing component takes the same fallback as a failed
      // call.
      if (!qor)
        throw OfficialAiError(OfficialAiError::Kind::Other, "状态错误: Qor 组件未初始化");
      return qor->official_ai_chat(request.system, request.user, request.temperature);
    } catch (const OfficialAiError& e) {
      if (request.api_key) return ask_own_provider(request, *request.api_key, own_provider);
      throw official_failure(e);
    }
  }
  if (!request.api_key) throw AiError::message("ai.ai_not_configured");
  return ask_own_provider(request, *request.api_key, own_provider);
}

}  // namespace kv
