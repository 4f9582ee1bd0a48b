#pragma once
// The AI review of one period's done work, stored as the period's report.
#include "src/ai/ai_client.hpp"
#include "src/ai/qor_review_services.hpp"
#include "src/db/db.hpp"
#include "src/period/period.hpp"
#include "src/period/period_reports.hpp"
#include "src/router/app_handle.hpp"

namespace kv {

// `qor` is null when the Qor component was never set up. Throws AiError; a
// poisoned Db lock stops the command.
AnalysisReport analyze_period(AppHandle& app, db::Db& db, QorReviewServices* qor,
                              AnalysisPeriod period,
                              const http::ClientOptions& own_provider = own_provider_client_options());

}  // namespace kv
