#pragma once
// The AI review of one project's recent done work, kept as the project's
// review log of the day.
#include <string>

#include "src/ai/ai_client.hpp"
#include "src/ai/qor_review_services.hpp"
#include "src/commands/ai/review_logs.hpp"
#include "src/db/db.hpp"

namespace kv {

// `qor` is null when the Qor component was never set up. Throws AiError; a
// poisoned Db lock stops the command.
AiLog analyze_project(db::Db& db, QorReviewServices* qor, const std::string& project_id,
                      const http::ClientOptions& own_provider = own_provider_client_options());

}  // namespace kv
