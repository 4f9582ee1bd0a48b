#include "src/commands/ai/analyze_project.hpp"

#include <algorithm>

#include "src/ai/review_dispatch.hpp"
#include "src/commands/ai/project_message.hpp"
#include "src/commands/ai/review_prompts.hpp"
#include "src/commands/ai/review_setup.hpp"
#include "src/commands/backup/safe_log_path.hpp"
#include "src/commands/projects/project_store.hpp"
#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"
#include "src/period/period.hpp"
#include "src/records/task.hpp"

namespace kv {
namespace {

constexpr const char* kRecordsSql =
    "SELECT name, value, score, completed_at FROM tasks\n"
    "         WHERE project_id = ?1 AND status = 'done' AND completed_at IS NOT NULL\n"
    "         ORDER BY completed_at DESC LIMIT 20";

constexpr const char* kUpsertLogSql =
    "INSERT INTO ai_logs (project_id, log_date, file_path, created_at)\n"
    "         VALUES (?1, ?2, ?3, ?4)\n"
    "         ON CONFLICT(project_id, log_date) DO UPDATE SET file_path = ?3, created_at = ?4";

// The latest 20 done tasks, oldest first; rows with an unknown value text
// are left out.
std::vector<ReviewRecord> recent_records(db::Connection& conn, const std::string& project_id) {
  std::vector<ReviewRecord> records;
  db::Statement stmt = conn.prepare(kRecordsSql);
  stmt.bind({project_id});
  while (stmt.step()) {
    db::Row r = stmt.row();
    ReviewRecord rec{r.text(0), r.text(1), r.integer(2)};
    (void)r.text(3);  // read for its type, not used in the message
    if (parse_task_value(rec.value)) records.push_back(std::move(rec));
  }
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

  auto lock = db.lock();
  db::Connection& conn = lock.conn();
  ProjectRecord record;
  try {
    std::optional<Project> project = get_project(conn, project_id);
    if (!project) throw AiError::project_not_found();
    record.project_name = project->name;
    record.today_key = today_key();
    record.total = project_total_score(conn, project_id);
    record.records = recent_records(conn, project_id);
  } catch (const db::SqliteError& e) {
    throw AiError::sqlite(e.what());
  }
  record.profile = personal.profile;
  std::string user = build_project_user_message(record, setup.chinese);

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
  try {
    conn.execute(kUpsertLogSql, {project_id, log.log_date, relative, log.created_at});
  } catch (const db::SqliteError& e) {
    throw AiError::sqlite(e.what());
  }
  return log;
}

}  // namespace kv
