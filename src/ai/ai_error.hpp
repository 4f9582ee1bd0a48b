#pragma once
// The error of every AI command: what() is the key text the page receives
// (`ai_error_key`), a bare dotted key, a key with ": " and a detail, or a
// finished message passed through unchanged.
#include <string>

#include "src/core/errors.hpp"

namespace kv {

class AiError : public CommandError {
 public:
  enum class Kind {
    NoApiKey,
    EmptyPeriod,
    ProjectNotFound,
    LogNotFound,
    Request,
    Message,
    Unauthorized,
    InsufficientBalance,
    InvalidResponse,
    Io,
    Sqlite,
  };

  static AiError no_api_key() { return {Kind::NoApiKey, ""}; }
  static AiError empty_period() { return {Kind::EmptyPeriod, ""}; }
  static AiError project_not_found() { return {Kind::ProjectNotFound, ""}; }
  static AiError log_not_found() { return {Kind::LogNotFound, ""}; }
  static AiError request(const std::string& detail) { return {Kind::Request, detail}; }
  static AiError message(const std::string& text) { return {Kind::Message, text}; }
  static AiError unauthorized() { return {Kind::Unauthorized, ""}; }
  static AiError insufficient_balance() { return {Kind::InsufficientBalance, ""}; }
  static AiError invalid_response() { return {Kind::InvalidResponse, ""}; }
  static AiError io(const std::string& fs_error_text) { return {Kind::Io, fs_error_text}; }
  static AiError sqlite(const std::string& db_error_text) { return {Kind::Sqlite, db_error_text}; }

  Kind kind() const { return kind_; }
  // The carried detail, message, file-system or database text ("" for none).
  const std::string& detail() const { return detail_; }

 private:
  AiError(Kind kind, std::string detail);
  Kind kind_;
  std::string detail_;
};

// "ai.unauthorized", "ai.request: {detail}", a Message's own text ...
std::string ai_error_key(const AiError& error);

}  // namespace kv
