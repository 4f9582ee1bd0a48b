/*
 * Fills a new store inside one transaction: first the projects, then the done tasks, then the
 * pending ones. The random seed is fixed, so the same build makes the same choices on each run,
 * while the dates follow the current time and the task ids come from new_uuid_v4. All choices draw
 * on one generator, so an added or removed draw changes every row after it.
 */
#include "bench/support/task_store.hpp"

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "src/core/uuid.hpp"
#include "src/db/connection.hpp"
#include "tests/support/test_support.hpp"

namespace kv::bench {
namespace {

constexpr int kProjects = 30;
constexpr int kDays = 3 * 365;

// The offset is the one in force at t, so dates on either side of a daylight saving change can
// carry different offsets.
std::string local_text(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string text = buf;
  text.insert(text.size() - 2, ":");  // +0800 -> +08:00
  return text;
}

// The verb and object distributions draw indexes 0 to 14, so this list and kObjects must each keep
// at least fifteen entries, and further ones are drawn only if those bounds grow.
const char* const kVerbs[] = {"Review", "Write", "Fix", "Plan", "Draft", "Test", "Refactor",
                              "Call about", "Sketch", "Clean up", "Measure", "Read", "Update",
                              "Ship", "Prepare"};
const char* const kObjects[] = {"the login page", "chapter notes", "invoice export",
                                "weekly report", "the slow query", "error messages", "the backlog",
                                "release notes", "the onboarding mail", "flaky tests",
                                "the budget sheet", "icons", "the deploy script",
                                "interview questions", "the reading plan"};

}  // namespace

// A null ?1 lists the tasks of all projects. The id settles the order of tasks updated at the same
// moment.
const char kListTasksSql[] =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status, "
    "t.created_at, t.updated_at, t.completed_at, p.name, p.icon "
    "FROM tasks t JOIN projects p ON p.id = t.project_id "
    "WHERE (?1 IS NULL OR t.project_id = ?1) ORDER BY t.updated_at DESC, t.id ASC";

void seed_task_store(const std::filesystem::path& file, int tasks) {
  db::Connection conn = test::open_test_db(file);
  std::mt19937 rng(20240501);
  const std::time_t now = std::time(nullptr);
  const std::time_t start = now - kDays * 86400;
  db::Transaction tx(conn);
  std::vector<std::string> all, open;
  // By index, 27 to 29 are archived, 4, 13 and 22 are live, and the other 24 are active.
  for (int i = 0; i < kProjects; ++i) {
    // The migrations' default project is left as it is: one more open project.
    const char* status = i >= kProjects - 3 ? "archived" : i % 9 == 4 ? "live" : "active";
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    const std::string at = local_text(start + i * 86400);
    conn.execute(
        "INSERT INTO projects (id, name, icon, description, priority, status, is_default, "
        "sort_order, is_core, created_at, updated_at, archived_from_status) "
        "VALUES (?1, ?2, '📁', '', 50, ?3, 0, ?4, 0, ?5, ?5, ?6)",
        {std::string(id), "Project " + std::to_string(i + 1), std::string(status), std::int64_t{i + 1}, at,
         std::string(status) == "archived" ? db::Param(std::string("active")) : db::Param(nullptr)});
    all.push_back(id);
    // Pending tasks draw their project from this list, so none lands in an archived project; done
    // tasks may fall in any.
    if (std::string(status) != "archived") open.push_back(id);
  }
  // The division rounds down: 1,000 tasks give 920 done and 80 pending, and a single task gives 0
  // done, so the smallest store still has a pending row to draw.
  const int done_count = tasks * 92 / 100;
  std::uniform_int_distribution<size_t> any_project(0, all.size() - 1), open_project(0, open.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99), score(1, 11), verb(0, 14), object(0, 14);
  // A done task starts at least three days ago and takes 30 minutes to 36 hours, so its completion
  // never lies in the future.
  std::uniform_int_distribution<std::time_t> when(start, now - 3 * 86400), work(1800, 36 * 3600),
      recent(0, 30 * 86400);
  for (int n = 0; n < tasks; ++n) {
    const bool done = n < done_count;
    const int v = percent(rng);
    const char* value = v < 70 ? "normal" : v < 92 ? "important" : "critical";
    std::time_t created = done ? when(rng) : now - recent(rng);
    db::Param completed = done ? db::Param(local_text(created + work(rng))) : db::Param(nullptr);
    const std::string created_at = local_text(created);
    std::string description =
        percent(rng) < 40 ? "Notes for item " + std::to_string(n) + ": check with the team first." : "";
    // updated_at is the completion time of a done task and the creation time of a pending one.
    // Scores are multiples of 15, from 15 to 165.
    conn.execute(
        "INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at, "
        "updated_at, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        {new_uuid_v4(), done ? all[any_project(rng)] : open[open_project(rng)],
         std::string(kVerbs[verb(rng)]) + " " + kObjects[object(rng)] + " #" + std::to_string(n),
         description, std::string(value), std::int64_t{score(rng) * 15},
         std::string(done ? "done" : "pending"), created_at, done ? completed : db::Param(created_at),
         completed});
  }
  tx.commit();
}

}  // namespace kv::bench
