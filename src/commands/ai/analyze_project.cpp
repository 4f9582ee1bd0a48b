#include "src/commands/ai/analyze_project.hpp"

#include <algorithm>

#include "src/ai/review_dispatch.hpp"
#include "src/commands/ai/ai_db_errors.hpp"
#include "src/commands/ai/project_message.hpp"
#include "src/commands/ai/store/review_log_store.hpp"
#include "src/commands/ai/review_prompts.hpp"
#include "src/commands/ai/review_setup.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/commands/projects/store/project_store.hpp"
#include "src/commands/tasks/store/task_store.hpp"
#include "src/core/clock.hpp"
#include "src/period/period.hpp"
#include "src/records/task.hpp"

namespace kv {
namespace {

// The latest 20 done tasks, oldest first; rows with an unknown value text
// are left out.
std::vector<ReviewRecord> recent_records(db::Connection& conn, const std::string& project_id) {
  std::vector<ReviewRecord> records;
  for (DoneTaskLine& line : latest_done_tasks(conn, project_id))
    if (parse_task_value(line.value))
      records.push_back({std::move(line.name), std::move(line.value), line.score});
  std::reverse(records.begin(), records.end());
  return records;
}

}  // namespace

AiLog analyze_project(db::Db& db, QorReviewServices* qor, const std::string& project_id,
                      const http::ClientOptions& own_provider) {
  ReviewSetup setup;
  {
    auto lock = db.lock();
    setup = read_review_setup(lock.conn());
  }
  // Asked without the lock: the Qor component takes it through its callbacks.
  Personalization personal = review_personalization(qor, setup.chinese, false);
  std::string system = project_system_prompt(setup.chinese) + personal.style;

  ProjectRecord record;
  {
    auto lock = db.lock();
    db::Connection& conn = lock.conn();
    with_ai_db_errors([&] {
      std::optional<Project> project = get_project(conn, project_id);
      if (!project) throw AiError::project_not_found();
      record.project_name = project->name;
      record.today_key = today_key();
      record.total = project_total_score(conn, project_id);
      record.records = recent_records(conn, project_id);
    });
  }
  record.profile = personal.profile;
  std::string user = build_project_user_message(record, setup.chinese);

  // The answer can take minutes; every other command needs the store
  // meanwhile, so the request goes out without its lock.
  const AiConfig& c = setup.config;
  std::string answer = request_ai_review(
      qor, {c.provider, c.base_url, c.api_key, c.model, setup.use_official, system, user,
            personal.temperature},
      own_provider);

  // The answer may arrive after midnight: it is logged under the new day.
  AiLog log{project_id, today_key(), answer, ""};
  const std::string relative = "logs/" + project_id + "/" + log.log_date + ".md";
  if (!safe_log_path(relative)) throw AiError::io("invalid log file path");
  write_log_file(resolve_log_path(review_data_dir(), relative), answer);

  log.created_at = now_rfc3339();
  auto lock = db.lock();
  with_ai_db_errors(
      [&] { upsert_log_row(lock.conn(), project_id, log.log_date, relative, log.created_at); });
  return log;
}

}  // namespace kv
