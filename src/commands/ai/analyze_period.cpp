#include "src/commands/ai/analyze_period.hpp"

#include <algorithm>

#include "src/ai/review_dispatch.hpp"
#include "src/commands/achievements/achievement_notices.hpp"
#include "src/commands/ai/ai_db_errors.hpp"
#include "src/commands/ai/period_message.hpp"
#include "src/commands/ai/review_prompts.hpp"
#include "src/commands/ai/review_setup.hpp"
#include "src/commands/ai/work_schedule.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/core/clock.hpp"

namespace kv {
namespace {

int word_limit(AnalysisPeriod period, bool goals_check_in) {
  bool day = period == AnalysisPeriod::Today || period == AnalysisPeriod::Yesterday;
  return (day ? 500 : 800) + (goals_check_in ? 150 : 0);
}

// One brief per project of the tasks, by ascending id; a project that has
// gone missing is left out.
std::vector<ProjectBrief> project_briefs(db::Connection& conn, const std::vector<Task>& tasks) {
  std::vector<std::string> ids;
  for (const Task& t : tasks) ids.push_back(t.project_id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<ProjectBrief> briefs;
  for (const std::string& id : ids)
    if (auto brief = get_project_brief(conn, id)) briefs.push_back(std::move(*brief));
  return briefs;
}

}  // namespace

AnalysisReport analyze_period(AppHandle& app, db::Db& db, QorReviewServices* qor,
                              AnalysisPeriod period, const http::ClientOptions& own_provider) {
  ReviewSetup setup;
  {
    auto lock = db.lock();
    setup = read_review_setup(lock.conn());
  }
  // The Qor component reads its stored data through host callbacks that take
  // the Db lock themselves, so the lock stays free while it is asked.
  Personalization personal = review_personalization(qor, setup.chinese, true);
  EffectiveSchedule schedule =
      effective_schedule(qor ? qor->signed_in_work_schedule() : std::nullopt);
  std::string system = period_system_prompt(setup.chinese, word_limit(period, personal.goals_check_in)) +
                       personal.style;

  PeriodRecord record{period, period_key(period), {}, 0.0, {}, std::nullopt, personal.profile};
  {
    auto lock = db.lock();
    db::Connection& conn = lock.conn();
    with_ai_db_errors([&] {
      record.tasks = query_period_tasks(conn, period);
      if (record.tasks.empty()) throw AiError::empty_period();
      for (const Task& t : record.tasks) record.total += t.actual_score;
      std::reverse(record.tasks.begin(), record.tasks.end());
      record.briefs = project_briefs(conn, record.tasks);
    });
  }
  record.time_context = build_time_context(period, setup.chinese, to_local(clock().now()), schedule);
  std::string user = build_period_user_message(record, setup.chinese);

  // The answer can take minutes; every other command needs the store
  // meanwhile, so the request goes out without its lock.
  const AiConfig& c = setup.config;
  std::string answer = request_ai_review(
      qor, {c.provider, c.base_url, c.api_key, c.model, setup.use_official, system, user,
            personal.temperature},
      own_provider);

  auto lock = db.lock();
  return with_ai_db_errors([&] {
    AnalysisReport report = store_period_report(lock.conn(), period, record.key, answer);
    unlock_and_notify_achievements(app, lock.conn());
    return report;
  });
}

}  // namespace kv
