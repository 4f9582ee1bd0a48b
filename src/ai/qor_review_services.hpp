#pragma once
// What the AI reviews need of the Qor edition: the official AI call, the
// personalization texts and the signed-in account's work schedule. The
// edition's engine implements it; until an account exists the program runs
// with `SignedOutQorServices`, which answers as the engine does for nobody
// signed in. A review given no services at all runs as if the Qor component
// had never been set up.
#include <optional>
#include <stdexcept>
#include <string>

#include "src/records/work_schedule.hpp"

namespace kv {

// A failed official AI call. what() is the engine error's display text
// ("尚未登录", "API 错误 [CODE] message", "网络错误: ...").
class OfficialAiError : public std::runtime_error {
 public:
  enum class Kind { Api, NotLoggedIn, Other };
  OfficialAiError(Kind kind, const std::string& display_text, std::string code = {})
      : std::runtime_error(display_text), kind_(kind), code_(std::move(code)) {}
  static OfficialAiError not_logged_in() { return {Kind::NotLoggedIn, "尚未登录"}; }
  static OfficialAiError api(const std::string& code, const std::string& message) {
    return {Kind::Api, "API 错误 [" + code + "] " + message, code};
  }

  Kind kind() const { return kind_; }
  const std::string& code() const { return code_; }  // the service's code, for Api

 private:
  Kind kind_;
  std::string code_;
};

struct Personalization {
  std::string style;    // appended to a system prompt; brings its own line breaks
  std::string profile;  // appended to a user message
  double temperature = 0.7;
  bool goals_check_in = false;
};

class QorReviewServices {
 public:
  virtual ~QorReviewServices() = default;

  // Asks the account service's AI. Blocks until it answers or fails within
  // its own time limit. Throws OfficialAiError.
  virtual std::string official_ai_chat(const std::string& system, const std::string& user,
                                       double temperature) = 0;

  // Never fails: without an account or a stored record, two empty texts,
  // temperature 0.7 and the check-in off.
  virtual Personalization personalization_prompt(bool chinese, bool goals_check_in) = 0;

  // Absent when nobody is signed in, nothing is stored or the read fails.
  virtual std::optional<WorkScheduleData> signed_in_work_schedule() = 0;
};

// The Qor component with nobody signed in.
class SignedOutQorServices final : public QorReviewServices {
 public:
  std::string official_ai_chat(const std::string&, const std::string&, double) override {
    throw OfficialAiError::not_logged_in();
  }
  Personalization personalization_prompt(bool, bool) override { return {}; }
  std::optional<WorkScheduleData> signed_in_work_schedule() override { return std::nullopt; }
};

}  // namespace kv
