#pragma once
// What a review reads of the signed-in account: the personalization lines
// and the work schedule. Neither ever fails: nobody signed in, nothing
// stored or a failed read all give what a signed-out review uses. The
// caller must not hold the store's lock, since the host callbacks take it.
#include <optional>

#include "src/ai/qor_review_services.hpp"
#include "src/qor/bridge/qor_bridge.hpp"

namespace kv {

Personalization personalization_prompt(const qor::QorBridge& bridge, bool chinese, bool want_goals);
std::optional<WorkScheduleData> signed_in_work_schedule(const qor::QorBridge& bridge);

// The two reads as the reviews ask for them. It has no official AI of its
// own: that call answers as it does for nobody signed in, and the official
// service is put in front of it.
class PersonalReviewReads final : public QorReviewServices {
 public:
  explicit PersonalReviewReads(const qor::QorBridge& bridge) : bridge_(bridge) {}

  std::string official_ai_chat(const std::string&, const std::string&, double) override {
    throw OfficialAiError::not_logged_in();
  }
  Personalization personalization_prompt(bool chinese, bool want_goals) override {
    return kv::personalization_prompt(bridge_, chinese, want_goals);
  }
  std::optional<WorkScheduleData> signed_in_work_schedule() override { return kv::signed_in_work_schedule(bridge_); }

 private:
  const qor::QorBridge& bridge_;
};

}  // namespace kv
