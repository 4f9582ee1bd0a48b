#pragma once
// The settings screen's check of the user's own AI provider.
#include <string>

#include "src/ai/ai_client.hpp"
#include "src/db/db.hpp"

namespace kv {

// "连接成功，API 可用" once the provider answers a probe. Holds the Db lock
// across the request. Throws AiError.
std::string test_deepseek_connection(db::Db& db,
                                     const http::ClientOptions& own_provider = own_provider_client_options());

}  // namespace kv
