#pragma once
// The Qor edition as the AI reviews see it, scripted by the test.
#include <optional>
#include <string>

#include "src/ai/qor_review_services.hpp"

namespace kv::test {

// A Qor component with a signed-in account, scripted by the test.
class FakeQor : public QorReviewServices {
 public:
  std::string official_ai_chat(const std::string& system, const std::string& user,
                               double temperature) override {
    ++official_calls;
    last_system = system;
    last_user = user;
    last_temperature = temperature;
    if (official_error) throw *official_error;
    return official_answer;
  }
  Personalization personalization_prompt(bool chinese, bool goals_check_in) override {
    asked_chinese = chinese;
    asked_goals = goals_check_in;
    Personalization p = personalization;
    p.goals_check_in = goals_check_in && has_goals;
    return p;
  }
  std::optional<WorkScheduleData> signed_in_work_schedule() override { return schedule; }

  std::optional<OfficialAiError> official_error;
  std::string official_answer = "official answer";
  Personalization personalization{"", "", 0.7, false};
  bool has_goals = false;
  std::optional<WorkScheduleData> schedule;

  int official_calls = 0;
  std::string last_system, last_user;
  double last_temperature = -1;
  std::optional<bool> asked_chinese, asked_goals;
};

}  // namespace kv::test
