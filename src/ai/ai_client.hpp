#pragma once
// One chat request to the user's own AI provider: an OpenAI-compatible
// chat-completions API or an Anthropic-style messages API.
#include <string>

#include "src/ai/ai_error.hpp"
#include "src/net/http_client.hpp"

namespace kv {

struct AiChatInput {
  std::string provider;  // exactly "anthropic" selects the messages API
  std::string base_url;
  std::string api_key;
  std::string model;
  std::string system;
  std::string user;
  double temperature = 0.0;
};

// 90 seconds to the response head, 90 more for the body.
http::ClientOptions own_provider_client_options();

// Returns the answer text exactly as the provider sent it. Throws AiError
// (Request, Unauthorized, InsufficientBalance or InvalidResponse); a reply
// over 16 MiB is an unreadable one (Request) and is not read past that.
// Blocks until the exchange ends; touches no stored data.
std::string ai_chat_request(const AiChatInput& input,
                            const http::ClientOptions& options = own_provider_client_options());

}  // namespace kv
