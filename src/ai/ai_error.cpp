/*
 * Turns an error kind and its detail into the one text that what() reports. Kind and detail are
 * also stored separately, so callers can branch on the kind without parsing the text.
 */
#include "src/ai/ai_error.hpp"

namespace kv {
namespace {

std::string key_text(AiError::Kind kind, const std::string& detail) {
  switch (kind) {
    case AiError::Kind::NoApiKey: return "ai.no_api_key";
    case AiError::Kind::EmptyPeriod: return "ai.empty_period";
    case AiError::Kind::ProjectNotFound: return "ai.project_not_found";
    case AiError::Kind::LogNotFound: return "ai.log_not_found";
    case AiError::Kind::Request: return "ai.request: " + detail;
    case AiError::Kind::Message: return detail;
    case AiError::Kind::Unauthorized: return "ai.unauthorized";
    case AiError::Kind::InsufficientBalance: return "ai.insufficient_balance";
    case AiError::Kind::InvalidResponse: return "ai.invalid_response";
    case AiError::Kind::Io: return "ai.io: " + detail;
    case AiError::Kind::Sqlite: return "ai.sqlite: " + detail;
  }
  // The switch has no default, so compilers can warn when a new kind lacks a case.
  return detail;
}

}  // namespace

// The base class is initialised first, so the text is built before the detail is moved away.
AiError::AiError(Kind kind, std::string detail)
    : CommandError(key_text(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

std::string ai_error_key(const AiError& error) { return error.what(); }

}  // namespace kv
