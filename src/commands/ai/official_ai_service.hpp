#pragma once
// The reviews' way to the official AI service: the Qor engine's call, with
// its failure turned into the review's OfficialAiError. The personalization
// and the work schedule come from `rest`, so this piece only answers prompts.
#include <optional>
#include <string>

#include "src/ai/qor_review_services.hpp"
#include "src/qor/bridge/qor_bridge.hpp"

namespace kv {

class OfficialAiService final : public QorReviewServices {
 public:
  OfficialAiService(qor::QorBridge& bridge, QorReviewServices& rest) : bridge_(bridge), rest_(rest) {}

  // Waits on the calling thread (the command thread), never on the store's
  // lock: the review lets go of it before it asks.
  std::string official_ai_chat(const std::string& system, const std::string& user, double temperature) override;
  Personalization personalization_prompt(bool chinese, bool goals_check_in) override {
    return rest_.personalization_prompt(chinese, goals_check_in);
  }
  std::optional<WorkScheduleData> signed_in_work_schedule() override { return rest_.signed_in_work_schedule(); }

 private:
  qor::QorBridge& bridge_;
  QorReviewServices& rest_;
};

}  // namespace kv
