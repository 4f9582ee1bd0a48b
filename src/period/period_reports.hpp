#pragma once
// The stored AI review of one period instance: one row of analysis_reports per
// (period type, period key), read and written by the analysis store
// (src/commands/analysis/analysis_store.hpp).
#include <string>

#include "src/core/json.hpp"

namespace kv {

struct AnalysisReport {
  std::string period_key;
  std::string content;     // the review as the AI service returned it
  std::string created_at;  // RFC 3339, local
};

Json to_json(const AnalysisReport& report);

}  // namespace kv
