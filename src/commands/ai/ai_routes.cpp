#include "src/commands/ai/ai_routes.hpp"

#include <optional>

#include "src/commands/ai/analyze_period.hpp"
#include "src/commands/ai/analyze_project.hpp"
#include "src/commands/ai/official_ai_service.hpp"
#include "src/commands/ai/personal_review_reads.hpp"
#include "src/commands/ai/review_logs.hpp"
#include "src/commands/ai/test_connection.hpp"
#include "src/router/router.hpp"

namespace kv {
namespace {

// The Qor component as the reviews see it: the engine's official AI call in
// front of the account's personalization and work schedule when the
// component is set up; without it (tests of the reviews alone) the answers
// of nobody signed in.
class ReviewServices {
 public:
  explicit ReviewServices(CommandArgs& a) {
    try {
      qor::QorBridge& bridge = a.bridge();
      reads_.emplace(bridge);
      official_.emplace(bridge, *reads_);
    } catch (const CommandError&) {
    }
  }
  QorReviewServices* get() { return official_ ? static_cast<QorReviewServices*>(&*official_) : &signed_out_; }

 private:
  SignedOutQorServices signed_out_;
  std::optional<PersonalReviewReads> reads_;
  std::optional<OfficialAiService> official_;
};

}  // namespace

void bind_ai_commands(Router& router) {
  router.bind("analyze_period", [](CommandArgs& a) -> Json {
    auto& app = a.app();
    auto& db = a.db();
    auto period = period_from_text(a.period("period"));
    ReviewServices qor(a);
    return to_json(analyze_period(app, db, qor.get(), *period));
  });
  router.bind("analyze_project", [](CommandArgs& a) -> Json {
    a.app();
    auto& db = a.db();
    auto project_id = a.text("projectId");
    ReviewServices qor(a);
    return to_json(analyze_project(db, qor.get(), project_id));
  });
  router.bind("list_project_logs", [](CommandArgs& a) -> Json {
    auto& db = a.db();
    auto project_id = a.text("projectId");
    return to_json(list_project_logs(db, project_id));
  });
  router.bind("get_project_log", [](CommandArgs& a) -> Json {
    auto& db = a.db();
    auto project_id = a.text("projectId");
    auto log_date = a.text("logDate");
    return get_project_log(db, project_id, log_date);
  });
  router.bind("test_deepseek_connection",
              [](CommandArgs& a) -> Json { return test_deepseek_connection(a.db()); });
}

}  // namespace kv
