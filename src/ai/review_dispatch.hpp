#pragma once
// Sends a review to exactly one AI service: the Qor edition's official
// service when the user switched it on, else (or after its failure) the
// user's own provider.
#include <optional>
#include <string>

#include "src/ai/ai_client.hpp"
#include "src/ai/qor_review_services.hpp"

namespace kv {

struct ReviewRequest {
  std::string provider;
  std::string base_url;
  std::optional<std::string> api_key;  // absent when no key is stored
  std::string model;
  bool use_official = false;           // the setting ai_use_official is exactly "1"
  std::string system;
  std::string user;
  double temperature = 0.0;
};

// `qor` is null when the Qor component was never set up. Throws AiError.
std::string request_ai_review(QorReviewServices* qor, const ReviewRequest& request,
                              const http::ClientOptions& own_provider =
                                  own_provider_client_options());

}  // namespace kv
