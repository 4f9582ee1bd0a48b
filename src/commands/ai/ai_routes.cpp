#include "src/commands/ai/ai_routes.hpp"

#include "src/commands/ai/analyze_period.hpp"
#include "src/commands/ai/analyze_project.hpp"
#include "src/commands/ai/review_logs.hpp"
#include "src/commands/ai/test_connection.hpp"
#include "src/router/router.hpp"

namespace kv {
namespace {

// The Qor component as the reviews see it. Its engine is not part of this
// build yet, so the component stands as it does with nobody signed in: no
// official AI, no personalization, no work schedule.
QorReviewServices* qor_services() {
  static SignedOutQorServices signed_out;
  return &signed_out;
}

}  // namespace

void bind_ai_commands(Router& router) {
  router.bind("analyze_period", [](CommandArgs& a) -> Json {
    auto& app = a.app();
    auto& db = a.db();
    auto period = period_from_text(a.period("period"));
    return to_json(analyze_period(app, db, qor_services(), *period));
  });
  router.bind("analyze_project", [](CommandArgs& a) -> Json {
    a.app();
    auto& db = a.db();
    auto project_id = a.text("projectId");
    return to_json(analyze_project(db, qor_services(), project_id));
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
