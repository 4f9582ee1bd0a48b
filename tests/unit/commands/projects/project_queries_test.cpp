/*
 * Checks what list_projects and get_project_detail send: the order of projects, the JSON keys, the
 * weighted scores and the grouping of finished tasks. Tests create data through commands, then set
 * order numbers and timestamps with SQL where exact values or ties matter. A done task counts its
 * score times 1 for normal, 1.5 for important and 2 for critical; pending tasks count nothing.
 */
#include "tests/support/command_fixture.hpp"

namespace kv::test {
namespace {

using ProjectQueries = CommandFixture;

std::vector<std::string> names(const Json& list) {
  std::vector<std::string> out;
  for (const Json& p : list) out.push_back(p["name"]);
  return out;
}

TEST_F(ProjectQueries, ListPutsCoreFirstThenUserOrderAndArchivedOnlyOnRequest) {
  std::string home = default_project();
  std::string b = new_project("B");
  std::string a = new_project("A");
  std::string c = new_project("C");
  std::string gone = new_project("Gone");
  // B and C tie at 1 and A gets 2, behind them both, so A can come first only through its core
  // mark.
  exec("UPDATE projects SET sort_order = 1 WHERE id IN (?1, ?2)", {b, c});
  exec("UPDATE projects SET sort_order = 2 WHERE id = ?1", {a});
  // Gone shares the number 0 with the default project, so the earlier creation time has to put it
  // ahead.
  exec("UPDATE projects SET sort_order = 0, created_at = '2025-01-01T00:00:00+08:00' WHERE id = ?1",
       {gone});
  ok("set_core_project", {{"id", a}, {"core", true}});
  ok("archive_project", {{"id", gone}});
  // B and C share a sort order and a creation time: ascending id decides.
  exec("UPDATE projects SET created_at = '2025-02-01T00:00:00+08:00' WHERE id IN (?1, ?2)", {b, c});
  // Ids are made at run time, so the expected order of the tied pair is worked out from them.
  std::vector<std::string> tie = b < c ? std::vector<std::string>{"B", "C"}
                                       : std::vector<std::string>{"C", "B"};

  std::vector<std::string> in_use = {"A", "默认项目", tie[0], tie[1]};
  EXPECT_EQ(names(ok("list_projects", {{"includeArchived", false}})), in_use);
  std::vector<std::string> all = {"A", "Gone", "默认项目", tie[0], tie[1]};
  EXPECT_EQ(names(ok("list_projects", {{"includeArchived", true}})), all);
  // The flag has no default: leaving it out is an argument error that names it.
  EXPECT_NE(error("list_projects").find("`includeArchived`"), std::string::npos);
  (void)home;
}

TEST_F(ProjectQueries, TotalScoreWeighsDoneTasksEverywhereAProjectIsSent) {
  std::string p = new_project("Scored");
  std::string empty = new_project("Empty");
  // Done tasks add up to 60 × 1 + 30 × 1.5 + 10 × 2 = 125. The pending critical task of 500 would
  // show at once if it were counted.
  for (auto [value, score] : {std::pair{"normal", 60}, {"important", 30}, {"critical", 10}})
    toggle(new_task(p, value, value, score), true);
  new_task(p, "pending", "critical", 500);

  for (const Json& project : ok("list_projects", {{"includeArchived", true}})) {
    if (project["id"] == p) {
      EXPECT_EQ(project["totalScore"], 125.0);
    } else if (project["id"] == empty) {
      EXPECT_EQ(project["totalScore"], 0.0);
    }
  }
  // Replies that carry a project must include the computed score, even the second archive, which
  // changes nothing.
  EXPECT_EQ(ok("get_project_detail", {{"id", p}})["project"]["totalScore"], 125.0);
  EXPECT_EQ(ok("update_project", {{"id", p}, {"input", {{"name", "Scored"}}}})["totalScore"], 125.0);
  EXPECT_EQ(ok("launch_project", {{"id", p}})["totalScore"], 125.0);
  EXPECT_EQ(ok("archive_project", {{"id", p}})["totalScore"], 125.0);
  EXPECT_EQ(ok("archive_project", {{"id", p}})["totalScore"], 125.0);
  EXPECT_EQ(ok("reactivate_project", {{"id", p}})["totalScore"], 125.0);
}

TEST_F(ProjectQueries, ProjectJsonKeepsKeyOrderNullsAndReadsAnyNonZeroCoreAsCore) {
  std::string p = new_project("Plain");
  // A value other than 0 or 1 shows that the flag is read as "not zero", both for sorting and in
  // the JSON.
  exec("UPDATE projects SET is_core = 5 WHERE id = ?1", {p});
  Json list = ok("list_projects", {{"includeArchived", false}});
  // Plain comes before the default project because it counts as core. The checks below rely on
  // these positions, hence ASSERT.
  ASSERT_EQ(list[0]["id"], p);
  std::vector<std::string> keys;
  // Items are compared in the order they are sent, so adding, removing or moving a key fails here.
  for (auto& [key, value] : list[0].items()) keys.push_back(key);
  std::vector<std::string> expected = {"id", "name", "icon", "description", "priority", "status",
                                       "isDefault", "isCore", "createdAt", "updatedAt",
                                       "launchedAt", "archivedAt", "archivedFromStatus",
                                       "totalScore"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(list[0]["isCore"], true);
  EXPECT_EQ(list[0]["isDefault"], false);
  EXPECT_EQ(list[1]["isDefault"], true);
  EXPECT_EQ(list[0]["priority"], 50);
  EXPECT_TRUE(list[0]["launchedAt"].is_null());
  EXPECT_TRUE(list[0]["archivedAt"].is_null());
  EXPECT_TRUE(list[0]["archivedFromStatus"].is_null());
}

TEST_F(ProjectQueries, DetailGroupsDoneTasksByCompletionDateNewestFirst) {
  std::string p = new_project("Detail");
  std::string late = new_task(p, "late", "normal", 10);
  std::string early = new_task(p, "early", "important", 20);
  std::string next = new_task(p, "next", "critical", 5);
  std::string older = new_task(p, "older pending");
  tick();
  std::string newer = new_task(p, "newer pending");
  auto complete = [&](const std::string& id, const char* at) {
    // Writes the completion time directly, because the grouping needs chosen moments.
    exec("UPDATE tasks SET status = 'done', completed_at = ?2 WHERE id = ?1", {id, at});
  };
  // The first and last of these times are two minutes apart but lie on either side of midnight, so
  // they must fall into different groups.
  complete(late, "2025-03-01T23:59:00+08:00");
  complete(early, "2025-03-01T08:00:00+08:00");
  complete(next, "2025-03-02T00:01:00+08:00");

  Json detail = ok("get_project_detail", {{"id", p}});
  EXPECT_EQ(detail["project"]["name"], "Detail");
  ASSERT_EQ(detail["pendingTasks"].size(), 2u);
  // Pending tasks come newest first by creation time; the tick above keeps the two times apart.
  EXPECT_EQ(detail["pendingTasks"][0]["id"], newer);
  EXPECT_EQ(detail["pendingTasks"][1]["id"], older);
  EXPECT_FALSE(detail["pendingTasks"][0].contains("projectName"));

  const Json& groups = detail["doneGroups"];
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]["date"], "2025-03-02");
  // One critical task of 5 gives 10.
  EXPECT_EQ(groups[0]["score"], 10.0);
  EXPECT_EQ(groups[1]["date"], "2025-03-01");
  ASSERT_EQ(groups[1]["tasks"].size(), 2u);
  EXPECT_EQ(groups[1]["tasks"][0]["id"], late);
  EXPECT_EQ(groups[1]["tasks"][1]["id"], early);
  // 10 × 1 for the normal task and 20 × 1.5 for the important one give 40; with the 10 of the
  // other day the project's total is 50.
  EXPECT_EQ(groups[1]["score"], 40.0);
  EXPECT_EQ(detail["project"]["totalScore"], 50.0);
}

TEST_F(ProjectQueries, DoneTasksWithoutCompletionShareOneEmptyDateGroupWhereverTheySort) {
  std::string p = new_project("Odd");
  std::string a = new_task(p, "a"), b = new_task(p, "b"), c = new_task(p, "c");
  // Sorted by completion (else creation) time: a, b, c; a and c have no
  // completion time, so the empty-date group must be found again after b's.
  exec("UPDATE tasks SET status = 'done', completed_at = NULL, created_at = '2025-03-05T10:00:00+08:00' WHERE id = ?1", {a});
  exec("UPDATE tasks SET status = 'done', completed_at = '2025-03-03T10:00:00+08:00' WHERE id = ?1", {b});
  exec("UPDATE tasks SET status = 'done', completed_at = NULL, created_at = '2025-03-01T10:00:00+08:00' WHERE id = ?1", {c});

  const Json groups = ok("get_project_detail", {{"id", p}})["doneGroups"];
  ASSERT_EQ(groups.size(), 2u);
  // The group stands where its first task, a, sorts. The creation time serves for sorting but is
  // not used as the group's date.
  EXPECT_EQ(groups[0]["date"], "");
  ASSERT_EQ(groups[0]["tasks"].size(), 2u);
  EXPECT_EQ(groups[0]["tasks"][0]["id"], a);
  EXPECT_EQ(groups[0]["tasks"][1]["id"], c);
  // Both tasks have the default score and value, so 60 shows that c was added to the group a had
  // opened.
  EXPECT_EQ(groups[0]["score"], 60.0);
  EXPECT_EQ(groups[1]["date"], "2025-03-03");
}

TEST_F(ProjectQueries, DetailOfArchivedProjectIsSentAndUnknownIdIsNotFound) {
  std::string p = new_project("Shelf");
  ok("archive_project", {{"id", p}});
  // Archived projects refuse changes but can still be read.
  EXPECT_EQ(ok("get_project_detail", {{"id", p}})["project"]["status"], "archived");
  EXPECT_EQ(error("get_project_detail", {{"id", "nope"}}), "项目不存在");
}

TEST_F(ProjectQueries, EmptyStoreListsNothing) {
  // Removes the default project too, which the delete command would refuse as the last one in use.
  // The reply must be an empty array, not null or an error.
  exec("DELETE FROM projects");
  EXPECT_EQ(ok("list_projects", {{"includeArchived", true}}), Json::array());
}

}  // namespace
}  // namespace kv::test
