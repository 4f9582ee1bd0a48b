#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "src/commands/tasks/store/task_store.hpp"
#include "src/commands/tasks/task_list_json.hpp"
#include "tests/support/command_fixture.hpp"

namespace kv::test {
namespace {

// list_tasks writes its reply as text while it reads the rows; the page must
// receive exactly what dumping the list built as a tree gives in ASCII alone.
struct TaskListText : CommandFixture {
  // The list as a tree, from the same rows, the way the reply was made
  // before it was written as text.
  Json listed_as_tree(const std::optional<std::string>& project) {
    Json list = Json::array();
    auto lock = db().lock();
    each_listed_task(lock.conn(), project, [&](Task& task) { list.push_back(moved_task_json(task)); });
    return list;
  }

  std::string listed_as_text(Json args = Json::object()) {
    Reply r = call("list_tasks", std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Value) << r.error;
    EXPECT_TRUE(r.value.is_null());
    return r.value_text;
  }

  void add_task(const std::string& id, const std::string& project, const std::string& name,
                const std::string& description, const std::string& value, std::int64_t score,
                const std::string& status, const std::string& updated,
                const std::optional<std::string>& completed) {
    exec("INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at, "
         "updated_at, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9)",
         {id, project, name, description, value, score, status, updated, db::opt(completed)});
  }
};

TEST_F(TaskListText, EveryFieldFormIsWrittenAsTheTreeDumps) {
  std::string home = default_project();
  exec("INSERT INTO projects (id, name, icon, description, priority, status, is_default, created_at, "
       "updated_at) VALUES ('q', 'Quote \"\\ 项目\t', '🧪', '', 2, 'archived', 0, 'c', 'u')");
  std::string every_control;
  for (int c = 1; c < 0x20; ++c) every_control += static_cast<char>(c);

  struct Row {
    const char* id;
    std::string project;
    std::string name;
    std::string description;
    const char* value;
    std::int64_t score;
    const char* status;
    const char* updated;
    std::optional<std::string> completed;
  } rows[] = {
      {"plain", home, "Plain", "", "normal", 30, "pending", "2025-03-01T09:00:00+08:00", std::nullopt},
      {"quotes", home, "say \"hi\"", "back\\slash and \"quotes\"", "important", 33, "done",
       "2025-03-01T09:01:00+08:00", "2025-03-01T09:01:00+08:00"},
      {"controls", "q", "tab\tname", every_control + " and \x7f", "critical", 7, "done",
       "2025-03-01T09:02:00+08:00", std::nullopt},
      {"nul", home, "n", std::string("before\0after", 12), "normal", 1, "pending",
       "2025-03-01T09:03:00+08:00", std::nullopt},
      {"unicode", "q", "写周报 🚀", "e\u0301 \u2028 \uFEFF 日本語", "important", 9'007'199'254'740'993,
       "done", "2025-03-01T09:04:00+08:00", "2025"},
      {"tie-b", home, "same time", "line\r\nbreak", "normal", 1, "pending",
       "2025-03-01T09:05:00+08:00", std::nullopt},
      {"tie-a", home, "same time", "", "critical", 45, "done", "2025-03-01T09:05:00+08:00",
       "2025-03-01T09:05:00+08:00"},
  };
  for (const Row& r : rows)
    add_task(r.id, r.project, r.name, r.description, r.value, r.score, r.status, r.updated,
             r.completed);

  for (const std::optional<std::string>& project :
       {std::optional<std::string>(), std::optional<std::string>("q"),
        std::optional<std::string>("nope")}) {
    SCOPED_TRACE(project.value_or("every project"));
    Json tree = listed_as_tree(project);
    std::string text = listed_as_text({{"projectId", project ? Json(*project) : Json(nullptr)}});
    EXPECT_EQ(text, tree.dump(-1, ' ', true));
    EXPECT_EQ(parse_json(text), tree);
  }
  EXPECT_EQ(listed_as_tree(std::nullopt).size(), std::size(rows));
}

// The list is read in slices by rowid and put in order afterwards; with
// nothing written meanwhile it must be the one ordered statement's list, to
// the byte: ties on the time, ids whose bytes sort apart from their letters,
// gaps and rowids at both ends of the range.
TEST_F(TaskListText, AListOfManySlicesIsTheOrderedStatementsList) {
  std::string home = default_project();
  exec("INSERT INTO projects (id, name, icon, description, priority, status, is_default, created_at, "
       "updated_at) VALUES ('q', 'Other', '📦', '', 2, 'active', 0, 'c', 'u')");
  std::mt19937 random(20261218);
  const char* id_parts[] = {"a", "B", "é", "日", "z", "0", "~"};
  const char* times[] = {"2025-03-01T09:00:00+08:00", "2025-03-01T09:00:00Z",
                         "2025-03-02T00:00:00+08:00", "2024-12-31T23:59:59.999+08:00"};
  exec("BEGIN");
  for (int i = 0; i < 5000; ++i) {
    std::string id;
    for (int k = 0; k < 3; ++k) id += id_parts[random() % std::size(id_parts)];
    id += std::to_string(i);
    add_task(id, random() % 3 ? home : "q", "task " + std::to_string(i), "", "normal",
             1 + static_cast<int>(random() % 90), random() % 2 ? "done" : "pending",
             times[random() % std::size(times)], std::nullopt);
  }
  exec("DELETE FROM tasks WHERE rowid % 7 = 3");
  for (std::int64_t rowid : {std::numeric_limits<std::int64_t>::min() + 1, std::int64_t{-5},
                             std::numeric_limits<std::int64_t>::max()})
    exec("INSERT INTO tasks (rowid, id, project_id, name, value, score, status, created_at, updated_at) "
         "VALUES (?1, 'edge' || ?1, ?2, 'edge', 'normal', 1, 'pending', 'c', ?3)",
         {rowid, home, std::string(times[0])});
  exec("COMMIT");

  for (const std::optional<std::string>& project :
       {std::optional<std::string>(), std::optional<std::string>("q")}) {
    SCOPED_TRACE(project.value_or("every project"));
    Json tree = listed_as_tree(project);
    EXPECT_GT(tree.size(), project ? 1000u : 4000u);
    EXPECT_EQ(listed_as_text({{"projectId", project ? Json(*project) : Json(nullptr)}}),
              tree.dump(-1, ' ', true));
  }
}

TEST_F(TaskListText, AnEmptyStoreIsAnEmptyList) {
  EXPECT_EQ(listed_as_text(), "[]");
}

// Takes a list's parts as the page does.
struct RecordingSink : ListSink {
  explicit RecordingSink(std::size_t part) : bytes(part) {}
  std::size_t part_bytes() const override { return bytes; }
  void take(std::string text) override { parts.push_back(std::move(text)); }
  // The list the page puts together: each part parsed on its own.
  Json joined() const {
    Json list = Json::array();
    for (const std::string& part : parts)
      for (Json& element : parse_json("[" + part + "]")) list.push_back(std::move(element));
    return list;
  }
  std::size_t bytes;
  std::vector<std::string> parts;
};

TEST_F(TaskListText, AListPastThePartSizeGoesInPartsOfWholeTasksThatMakeTheSameList) {
  std::string home = default_project();
  for (int i = 0; i < 7; ++i)
    add_task("t" + std::to_string(i), home, "任务 " + std::to_string(i), "note, \"quoted\" ]", "normal", i + 1,
             i % 2 ? "done" : "pending", "2025-03-01T09:0" + std::to_string(i) + ":00+08:00", std::nullopt);
  const std::string whole = listed_as_text();
  // Parts of about 300 bytes: two or three tasks each.
  RecordingSink sink(300);
  Reply r = call("list_tasks", Json::object(), &sink);
  EXPECT_EQ(r.kind, Reply::Kind::Value);
  EXPECT_TRUE(r.value_text.empty()) << "the list went to the sink";
  EXPECT_GE(sink.parts.size(), 3u);
  EXPECT_EQ(sink.joined(), parse_json(whole));

  // A list under the part size comes whole, as without a sink.
  RecordingSink roomy(1 << 20);
  EXPECT_EQ(call("list_tasks", Json::object(), &roomy).value_text, whole);
  EXPECT_TRUE(roomy.parts.empty());
  EXPECT_FALSE(roomy.used());
}

// A row the program cannot read still fails the whole command, as before.
TEST_F(TaskListText, AnUnreadableRowFailsTheListWithNoPartialText) {
  std::string home = default_project();
  add_task("good", home, "ok", "", "normal", 1, "pending", "2025-03-01T09:00:00+08:00", std::nullopt);
  exec("PRAGMA ignore_check_constraints = ON");
  add_task("bad", home, "bad", "", "urgent", 1, "pending", "2025-03-01T08:00:00+08:00", std::nullopt);
  Reply r = call("list_tasks");
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_TRUE(r.value_text.empty());
  EXPECT_NE(r.error.find("urgent"), std::string::npos) << r.error;

  // Parts already handed over do not make it a success: the list ends as
  // the error.
  RecordingSink sink(1);
  Reply parted = call("list_tasks", Json::object(), &sink);
  EXPECT_EQ(parted.kind, Reply::Kind::Error);
  EXPECT_EQ(parted.error, r.error);
  EXPECT_EQ(sink.parts.size(), 1u) << "the good task before the bad one";
}

}  // namespace
}  // namespace kv::test
