/*
 * Drives the task commands through the routed calls and checks replies, refusal texts and the rows
 * left behind. A command first decodes its arguments, then checks name and score, then looks at
 * the task and the projects, and a refusal at one stage hides those of later ones. Marking a task
 * done also runs the achievement check, which may send an unlock event. The clock moves when a
 * test calls tick, so changes made without a tick between them share one timestamp.
 */
#include "src/commands/tasks/store/done_task_figures.hpp"
#include "tests/support/command_fixture.hpp"

namespace kv::test {
namespace {

using TaskCommands = CommandFixture;

// The defaults are valid, so a case spells out just the field it means to break. The description
// is absent, which the commands read as empty text.
Json task_input(const std::string& project, Json name, std::int64_t score = 30,
                const std::string& value = "normal") {
  return {{"projectId", project}, {"name", std::move(name)}, {"value", value}, {"score", score}};
}

TEST_F(TaskCommands, CreateStoresTrimmedNameAndReturnsPendingTaskWithoutProject) {
  std::string project = default_project();
  // The padding is an ideographic space and a no-break space next to plain ones, so trimming has
  // to know Unicode white space and not just ASCII.
  Json input = task_input(project, "\u3000 写周报 \u00A0", 30, "important");
  Json task = ok("create_task", {{"input", input}});
  EXPECT_EQ(task["name"], "写周报");
  EXPECT_EQ(task["projectId"], project);
  EXPECT_EQ(task["description"], "");
  EXPECT_EQ(task["status"], "pending");
  EXPECT_EQ(task["score"], 30);
  // Important counts one and a half times: 30 x 1.5 = 45.
  EXPECT_EQ(task["actualScore"], 45.0);
  EXPECT_EQ(task["createdAt"], "2025-03-01T09:30:00+08:00");
  EXPECT_EQ(task["updatedAt"], task["createdAt"]);
  EXPECT_TRUE(task["completedAt"].is_null());
  EXPECT_FALSE(task.contains("projectName"));
  EXPECT_FALSE(task.contains("projectIcon"));
  EXPECT_EQ(text_of("SELECT name FROM tasks WHERE id = ?1", task["id"]), "写周报");

  input["description"] = "  kept as given ";
  EXPECT_EQ(ok("create_task", {{"input", input}})["description"], "  kept as given ");
}

TEST_F(TaskCommands, RefusalsComeInCheckOrderWithExactTexts) {
  std::string open = default_project();
  std::string live = new_project("Live");
  ok("launch_project", {{"id", live}, {"date", "2025-01-01"}});
  std::string archived = new_project("Shelf");
  // The task has to be made before its project is archived, because create_task refuses an
  // archived project.
  std::string frozen = new_task(archived, "frozen");
  ok("archive_project", {{"id", archived}});
  std::string task = new_task(open, "open task");

  // Inputs that break several rules at once show the order: for create_task, project "nope" with a
  // blank name and score 0 is answered with the name, then with the score once the name is filled,
  // and with the missing project last. The project id with a leading space shows that ids are not
  // trimmed.
  struct Case {
    const char* command;
    Json args;
    const char* text;
  } cases[] = {
      // Name and score checks win over every store check.
      {"create_task", {{"input", task_input("nope", "\u3000 ", 0)}}, "任务名称不能为空"},
      {"create_task", {{"input", task_input("nope", "x", 0)}}, "分数必须是正整数"},
      {"create_task", {{"input", task_input(open, "x", -3)}}, "分数必须是正整数"},
      {"create_task", {{"input", task_input("nope", "x")}}, "项目不存在"},
      {"create_task", {{"input", task_input(" " + open, "x")}}, "项目不存在"},
      {"create_task", {{"input", task_input(archived, "x")}}, "目标项目必须处于进行中状态才能添加任务"},
      {"update_task", {{"id", "nope"}, {"input", task_input(open, " ")}}, "任务名称不能为空"},
      {"update_task", {{"id", "nope"}, {"input", task_input(open, "x", 0)}}, "分数必须是正整数"},
      {"update_task", {{"id", "nope"}, {"input", task_input(open, "x")}}, "任务不存在"},
      {"update_task", {{"id", task}, {"input", task_input("nope", "x")}}, "项目不存在"},
      {"update_task", {{"id", task}, {"input", task_input(archived, "x")}}, "项目已归档，无法修改其任务"},
      {"update_task", {{"id", frozen}, {"input", task_input(archived, "x")}}, "项目已归档，无法修改其任务"},
      {"delete_task", {{"id", "nope"}}, "任务不存在"},
      {"delete_task", {{"id", frozen}}, "项目已归档，无法修改其任务"},
      {"toggle_task_done", {{"id", "nope"}, {"done", true}}, "任务不存在"},
      {"toggle_task_done", {{"id", frozen}, {"done", true}}, "项目已归档，无法修改其任务"},
      {"toggle_task_done", {{"id", frozen}, {"done", false}}, "项目已归档，无法修改其任务"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error(c.command, c.args), c.text) << c.command << " " << c.args.dump();

  // Nothing above wrote anything.
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM tasks"), 2);
  EXPECT_EQ(text_of("SELECT status FROM tasks WHERE id = ?1", frozen), "pending");
  // A live project takes new tasks.
  EXPECT_EQ(ok("create_task", {{"input", task_input(live, "shipped")}})["projectId"], live);
}

TEST_F(TaskCommands, ArgumentsAreCheckedBeforeTheBody) {
  std::string project = default_project();
  Json fractional = task_input(project, "x");
  // 5.0 is a whole number but a JSON float, and the score must be a JSON integer.
  fractional["score"] = 5.0;
  std::string text = error("create_task", {{"input", fractional}});
  EXPECT_NE(text.find("5.0"), std::string::npos) << text;
  EXPECT_NE(text.find("create_task: argument `input` is invalid"), std::string::npos) << text;
  // Task x does not exist, yet the error names the argument: decoding comes before the lookup.
  EXPECT_NE(error("toggle_task_done", {{"id", "x"}, {"done", "true"}}).find("`done`"),
            std::string::npos);
  EXPECT_NE(error("update_task", {{"input", task_input(project, "x")}}).find("`id`"),
            std::string::npos);
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM tasks"), 0);
}

TEST_F(TaskCommands, UpdateMovesChangesFieldsAndKeepsCompletion) {
  std::string home = default_project();
  std::string other = new_project("Other");
  std::string shelf = new_project("Shelf");
  std::string task = new_task(home, "draft", "normal", 10);
  std::string stuck = new_task(shelf, "stuck");
  toggle(task, true);
  // Noted before the clock moves, so completedAt can be told from the later updatedAt when the
  // task is edited.
  std::string done_at = now_text();
  ok("archive_project", {{"id", home}});
  ok("archive_project", {{"id", shelf}});
  tick();

  // Tasks of an archived project can only move out into an open project.
  Json input = task_input(other, " final ", 20, "critical");
  input["description"] = "notes";
  Json moved = ok("update_task", {{"id", task}, {"input", input}});
  EXPECT_EQ(moved["projectId"], other);
  EXPECT_EQ(moved["name"], "final");
  EXPECT_EQ(moved["description"], "notes");
  EXPECT_EQ(moved["value"], "critical");
  EXPECT_EQ(moved["actualScore"], 40.0);
  EXPECT_EQ(moved["status"], "done");
  EXPECT_EQ(moved["completedAt"], done_at);
  EXPECT_EQ(moved["updatedAt"], now_text());
  EXPECT_FALSE(moved.contains("projectName"));

  // Leaving out the description clears it.
  input.erase("description");
  EXPECT_EQ(ok("update_task", {{"id", task}, {"input", input}})["description"], "");
  // Naming the same archived project is no move out, so the stuck task stays locked.
  EXPECT_EQ(error("update_task", {{"id", stuck}, {"input", task_input(shelf, "x")}}),
            "项目已归档，无法修改其任务");

  // Moving into a live project is allowed; a project that stays may be live.
  ok("launch_project", {{"id", other}, {"date", nullptr}});
  EXPECT_EQ(ok("update_task", {{"id", task}, {"input", task_input(other, "same")}})["name"],
            "same");
}

TEST_F(TaskCommands, ToggleSetsAndClearsCompletionAndAnnouncesFirstTaskOnce) {
  std::string project = default_project();
  // Small scores, so that no hour-based achievement joins in.
  std::string first = new_task(project, "first", "normal", 10);
  std::string second = new_task(project, "second", "normal", 10);
  tick();

  Json done = toggle(first, true);
  EXPECT_EQ(done["status"], "done");
  EXPECT_EQ(done["completedAt"], now_text());
  EXPECT_EQ(done["updatedAt"], now_text());
  auto events = unlock_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(has_notice(events[0].second, "first_task")) << events[0].second.dump();
  EXPECT_EQ(events[0].second[0].size(), 3u);  // id, icon, category

  // Marking done again moves the completion time; nothing new is unlocked.
  tick();
  EXPECT_EQ(toggle(first, true)["completedAt"], now_text());
  toggle(second, true);
  // Still one event in total: first_task is not sent again for the repeated completion or for the
  // second task.
  EXPECT_EQ(unlock_events().size(), 1u);

  tick();
  Json undone = toggle(first, false);
  EXPECT_EQ(undone["status"], "pending");
  EXPECT_TRUE(undone["completedAt"].is_null());
  // Reopening is a change too, so updatedAt moves although completedAt is cleared.
  EXPECT_EQ(undone["updatedAt"], now_text());
  EXPECT_EQ(unlock_events().size(), 1u);
  // Each tick carried the achievement figures across, so the next check
  // need not read every done task again.
  EXPECT_TRUE(done_task_figures_kept(db().lock().conn()));
}

TEST_F(TaskCommands, FailedAchievementCheckReportsDatabaseErrorAndKeepsTaskDone) {
  std::string task = new_task(default_project(), "t");
  // With this table gone, the update of the task can succeed while the achievement check after it
  // fails.
  exec("DROP TABLE system_achievements");
  std::string text = error("toggle_task_done", {{"id", task}, {"done", true}});
  EXPECT_EQ(text.rfind("数据库错误: ", 0), 0u) << text;
  // The error does not undo the completion: whoever gets it must not take the task for still
  // pending.
  EXPECT_EQ(text_of("SELECT status FROM tasks WHERE id = ?1", task), "done");
  // Marking not done runs no check, so it still works.
  EXPECT_EQ(toggle(task, false)["status"], "pending");
}

TEST_F(TaskCommands, DeleteRemovesTheRow) {
  std::string task = new_task(default_project(), "t");
  EXPECT_TRUE(ok("delete_task", {{"id", task}}).is_null());
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM tasks"), 0);
  EXPECT_EQ(error("delete_task", {{"id", task}}), "任务不存在");
}

TEST_F(TaskCommands, ListShowsEveryProjectNewestChangeFirstWithTiesByIdAscending) {
  std::string home = default_project();
  exec("UPDATE projects SET icon = '🏠' WHERE id = ?1", {home});
  std::string shelf = new_project("Shelf");
  std::string a = new_task(home, "a");
  std::string b = new_task(home, "b");  // same instant as a
  tick();
  std::string c = new_task(shelf, "c");
  ok("archive_project", {{"id", shelf}});
  tick();
  toggle(a, true);

  // Either id may be the smaller, so the expected order is worked out here. minmax returns
  // references, which hold as long as a and b do.
  auto [low, high] = std::minmax(a, b);
  Json all = ok("list_tasks");
  ASSERT_EQ(all.size(), 3u);
  // a changed after the second tick, c was made after the first and b before both.
  EXPECT_EQ(all[0]["id"], a);
  EXPECT_EQ(all[1]["id"], c);
  EXPECT_EQ(all[2]["id"], b);
  EXPECT_EQ(all[0]["projectName"], "默认项目");
  EXPECT_EQ(all[0]["projectIcon"], "🏠");
  EXPECT_EQ(all[1]["projectName"], "Shelf");  // archived projects' tasks too

  // Equal update times: ascending id.
  toggle(a, false);
  // No tick separates this from the line above, so both tasks carry the same update time and the
  // id decides.
  toggle(b, false);
  Json tied = ok("list_tasks", {{"projectId", home}});
  ASSERT_EQ(tied.size(), 2u);
  EXPECT_EQ(tied[0]["id"], low);
  EXPECT_EQ(tied[1]["id"], high);

  // A null project id means no filter, while an unknown one gives an empty list and no error.
  EXPECT_EQ(ok("list_tasks", {{"projectId", nullptr}}).size(), 3u);
  EXPECT_EQ(ok("list_tasks", {{"projectId", "nope"}}), Json::array());
}

TEST_F(TaskCommands, VanishedRowStopsFatallyAndPoisonsTheStore) {
  std::string project = default_project();
  // The insert succeeds but its row is gone before the command can read the task back, a state
  // that should not occur.
  exec("CREATE TRIGGER vanish AFTER INSERT ON tasks BEGIN DELETE FROM tasks WHERE id = NEW.id; END");
  Reply r = call("create_task", {{"input", task_input(project, "x")}});
  // The command gives neither a result nor an error. The store stays poisoned, so the later
  // list_tasks gets no answer either.
  EXPECT_EQ(r.kind, Reply::Kind::None);
  EXPECT_TRUE(db().poisoned());
  EXPECT_EQ(call("list_tasks").kind, Reply::Kind::None);
}

}  // namespace
}  // namespace kv::test
