// analyze_project, the review logs it leaves and the two log commands.
#include <gtest/gtest.h>

#include <fstream>

#include "src/commands/ai/analyze_project.hpp"
#include "src/commands/ai/review_logs.hpp"
#include "src/commands/ai/review_prompts.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/unit/commands/ai/review_fixture.hpp"

namespace kv {
namespace {

class ProjectReviewTest : public test::ReviewFixture {
 protected:
  // Passing no services runs the review without personalization. The fixture's short time limits
  // apply to the request.
  AiLog review(const std::string& id, QorReviewServices* qor = nullptr) {
    return analyze_project(db, qor, id, fast);
  }
  std::string review_outcome(const std::string& id, QorReviewServices* qor = nullptr) {
    return outcome([&] { review(id, qor); });
  }
  // The two request formats hold the prompts differently. A messages body has a top-level system
  // field, so the user text is message 0; in a chat completions body the system prompt is message
  // 0 and the user text message 1.
  std::string user_message() {
    Json body = parse_json(standin.last_request().body);
    return body.contains("system") ? body["messages"][0]["content"] : body["messages"][1]["content"];
  }
  // Joins each row into one string, so a single comparison covers the project, day, path and
  // creation time as well as the number of rows.
  std::vector<std::string> log_rows() {
    auto lock = db.lock();
    return db::collect_rows<std::string>(
        lock.conn(), "SELECT project_id || '|' || log_date || '|' || file_path || '|' || created_at FROM ai_logs ORDER BY id",
        {}, [](const db::Row& r) { return r.text(0); });
  }
  // Reads in binary mode so line endings reach the comparison unchanged. A file that can't be
  // opened yields an empty string, not an error.
  static std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Three completed tasks of known value, one pending task and one completed task with an unknown
  // value. The last two must not reach the prompt. The expected total is 45 × 1.5 + 30 × 2 + 40 ×
  // 1 = 167.5.
  void add_site_work() {
    add_project("p1", "Site", false, "the web site");
    add_task("a", "p1", "Write", "important", 45, "2026-12-10T09:00:00+08:00");
    add_task("b", "p1", "Ship", "critical", 30, "2026-12-11T09:00:00+08:00");
    add_task("c", "p1", "Tidy", "normal", 40, "2026-12-12T09:00:00+08:00");
    add_task("d", "p1", "Later", "normal", 40, std::nullopt);
    auto lock = db.lock();
    // The value urgent is not one the table's check accepts, so checks are suspended for this
    // single insert and restored right after. The row has the latest completion time and a score
    // of 99, so counting it would visibly change the list and the total.
    lock.conn().execute_batch("PRAGMA ignore_check_constraints = ON");
    lock.conn().execute(
        "INSERT INTO tasks (id, project_id, name, value, score, status, created_at, updated_at, "
        "completed_at) VALUES ('u', 'p1', 'Odd', 'urgent', 99, 'done', 'x', 'x', "
        "'2026-12-13T09:00:00+08:00')");
    lock.conn().execute_batch("PRAGMA ignore_check_constraints = OFF");
  }
};

// Pins the prompts by byte length and line count. Ten newlines with none at the end make eleven
// lines; the personalization style opens with its own blank line and is appended straight after.
TEST_F(ProjectReviewTest, SystemPromptsAreTheFixedTexts) {
  EXPECT_EQ(project_system_prompt(false).size(), 1047u);
  EXPECT_EQ(project_system_prompt(true).size(), 917u);
  for (bool zh : {false, true}) {
    std::string p = project_system_prompt(zh);
    EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), 10);
    EXPECT_NE(p.back(), '\n');
  }
}

// Compares the whole body as text, so field order and number format count too. Without services
// the temperature sent is 0.0.
TEST_F(ProjectReviewTest, ChatCompletionsBodyInEnglishIsExact) {
  add_site_work();
  configure("openai_compatible");
  review("p1");
  EXPECT_EQ(standin.last_request().body,
            "{\"model\":\"deepseek-chat\",\"messages\":[{\"role\":\"system\",\"content\":" +
                quoted(project_system_prompt(false)) + "},{\"role\":\"user\",\"content\":" +
                quoted("# Project \"Site\" Review (2026-12-14)\n\n## Overview\n- Project total score: 167.5\n"
                       "- Recent completions (up to 20): 3\n"
                       "- Write [important] (45 pts \u2192 67.5)\n- Ship [critical] (30 pts \u2192 60)\n"
                       "- Tidy [normal] (40 pts \u2192 40)\n") +
                "}],\"stream\":false,\"temperature\":0.0}");
}

TEST_F(ProjectReviewTest, MessagesBodyInChineseIsExact) {
  add_site_work();
  configure("anthropic");
  set("lang", "zh-CN");
  // Services that report a signed-out user, as opposed to no services at all; the request then
  // carries temperature 0.7.
  SignedOutQorServices signed_out;
  review("p1", &signed_out);
  // In this format the system prompt is a field of its own and a token limit is sent along.
  EXPECT_EQ(standin.last_request().body,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":" +
                quoted("# 项目「Site」复盘（2026-12-14）\n\n## 总览\n- 项目总分：167.5\n- 最近完成记录（近 20 条）：3 条\n"
                       "- Write [重要]（45 分 \u2192 67.5）\n- Ship [关键]（30 分 \u2192 60）\n"
                       "- Tidy [常规]（40 分 \u2192 40）\n") +
                ",\"role\":\"user\"}],\"model\":\"deepseek-chat\",\"system\":" +
                quoted(project_system_prompt(true)) + ",\"temperature\":0.7}");
}

// Of 25 tasks the list must hold numbers 6 to 25, while the total score still covers them all: 25
// × 10 = 250. Some completion times lie after the fixture's current day, and they count as well.
TEST_F(ProjectReviewTest, SendsTheLatestTwentyOldestFirst) {
  add_project("p1", "Many");
  for (int i = 1; i <= 25; ++i) {
    char when[40];
    std::snprintf(when, sizeof when, "2026-12-%02dT08:00:00+08:00", i);
    add_task("t" + std::to_string(i), "p1", "Task " + std::to_string(i), "normal", 10, when);
  }
  configure();
  review("p1");
  std::string user = user_message();
  EXPECT_NE(user.find("- Project total score: 250\n- Recent completions (up to 20): 20\n- Task 6 [normal]"),
            std::string::npos)
      << user;
  // The space after the 5 ends the number, so the search matches that task alone.
  EXPECT_EQ(user.find("- Task 5 "), std::string::npos);
  // Ending on task 25 shows that the newest tasks are picked first and then put in ascending
  // order.
  const std::string last = "- Task 25 [normal] (10 pts \u2192 10)\n";
  EXPECT_EQ(user.substr(user.size() - last.size()), last);
}

// The style is appended to the system prompt and the profile to the user message, both without any
// added separator. An empty project still sends a request, with a line saying there are no
// records.
TEST_F(ProjectReviewTest, NoRecordsAndPersonalization) {
  add_project("p1", "Empty");
  configure();
  test::FakeQor qor;
  qor.personalization = {"\n\n[Personalization]\n- Focus: depth", "## Profile\n- Goal 1", 0.25, false};
  qor.has_goals = true;
  review("p1", &qor);
  // The fake has goals to offer, but a project review must ask for personalization without them.
  EXPECT_EQ(qor.asked_goals, false);
  Json body = parse_json(standin.last_request().body);
  EXPECT_EQ(body["temperature"].get<double>(), 0.25);
  EXPECT_EQ(body["messages"][0]["content"].get<std::string>(),
            project_system_prompt(false) + "\n\n[Personalization]\n- Focus: depth");
  EXPECT_EQ(body["messages"][1]["content"].get<std::string>(),
            "# Project \"Empty\" Review (2026-12-14)\n\n## Overview\n- Project total score: 0\n"
            "- Recent completions (up to 20): 0\n(no completed records yet)\n## Profile\n- Goal 1");

  set("lang", "zh-CN");
  review("p1");
  EXPECT_EQ(user_message(),
            "# 项目「Empty」复盘（2026-12-14）\n\n## 总览\n- 项目总分：0\n- 最近完成记录（近 20 条）：0 条\n（暂无完成记录）\n");
}

TEST_F(ProjectReviewTest, WritesTheLogAndReadsItBack) {
  add_site_work();
  configure();
  // The trailing spaces and newline must survive in the returned log, in the file and when read
  // back, so the answer may not be trimmed anywhere.
  const std::string answer = "## Highlights\n\n- **shipped**  \n";
  standin.set_answer(answer);
  AiLog log = review("p1");
  EXPECT_EQ(to_json(log).dump(),
            Json::parse(R"({"projectId":"p1","logDate":"2026-12-14","content":"## Highlights\n\n- **shipped**  \n","createdAt":"2026-12-14T10:30:00+08:00"})")
                .dump());
  EXPECT_EQ(read_file(data_dir() / "logs" / "p1" / "2026-12-14.md"), answer);
  // The stored path is relative to the data folder and uses forward slashes.
  EXPECT_EQ(log_rows(),
            std::vector<std::string>{"p1|2026-12-14|logs/p1/2026-12-14.md|2026-12-14T10:30:00+08:00"});
  EXPECT_EQ(get_project_log(db, "p1", "2026-12-14"), answer);
  EXPECT_EQ(to_json(list_project_logs(db, "p1")).dump(),
            R"([{"logDate":"2026-12-14","filePath":"logs/p1/2026-12-14.md","createdAt":"2026-12-14T10:30:00+08:00"}])");

  // A second review of the day replaces file and row.
  clock_.clock().advance(std::chrono::minutes(90));
  standin.set_answer("second");
  review("p1");
  EXPECT_EQ(get_project_log(db, "p1", "2026-12-14"), "second");
  // Still a single row, now with the later time: 10:30 plus 90 minutes is 12:00.
  EXPECT_EQ(log_rows(),
            std::vector<std::string>{"p1|2026-12-14|logs/p1/2026-12-14.md|2026-12-14T12:00:00+08:00"});
  // Counts the directory entries, so a leftover temporary file would show up as well.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir() / "logs" / "p1")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
  // A project review does not check achievements.
  EXPECT_TRUE(app.events().empty());
}

// A disk that fills up part way through the day's second review, and a
// system that refuses its rename into place: the first review's file and row
// stay as they were, and no temporary file is left beside them.
TEST_F(ProjectReviewTest, AFullDiskOrARefusedRenameKeepsTheEarlierLog) {
  // The lambdas capture nothing, which lets them convert to the plain function pointer in the
  // struct.
  struct Case {
    const char* fault;
    void (*arrange)(test::FaultyFileEnv&);
    const char* error;
  } cases[] = {
      {"full disk", [](test::FaultyFileEnv& env) { env.fill_disk_after(10); },
       "ai.io: No space left on device"},
      {"rename refused", [](test::FaultyFileEnv& env) { env.refuse_renames(EIO); },
       "ai.io: Input/output error"},
  };
  add_site_work();
  configure();
  standin.set_answer("the first review of the day");
  review("p1");
  const std::vector<std::string> first_row = log_rows();
  // Moves the time on so that a rewritten row would carry 12:00 instead of 10:30 and differ from
  // the saved one.
  clock_.clock().advance(std::chrono::minutes(90));
  standin.set_answer("a second, longer review of the same day");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // A fresh environment for each case, so the first fault doesn't carry over. It is declared
    // before the guard that installs it and is therefore destroyed after that guard.
    test::FaultyFileEnv env;
    c.arrange(env);
    test::ScopedFileEnv faulty(env);
    EXPECT_EQ(review_outcome("p1"), c.error);
    // The second answer is longer than the first, so both a truncated and a complete overwrite
    // would be noticed.
    EXPECT_EQ(read_file(data_dir() / "logs" / "p1" / "2026-12-14.md"), "the first review of the day");
    EXPECT_EQ(log_rows(), first_row);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir() / "logs" / "p1"))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"2026-12-14.md"});
  }
}

// The prompt takes its date before the request, the log takes its date after the answer. The
// server handler moves the clock from 23:59:50 to 00:00:10 between the two.
TEST_F(ProjectReviewTest, AnAnswerAfterMidnightIsLoggedUnderTheNewDay) {
  add_site_work();
  clock_.clock().set(test::local_time(2026, 12, 14, 23, 59, 50));
  test::LoopbackServer late([&](const test::ReceivedRequest&) {
    clock_.clock().advance(std::chrono::seconds(20));
    return test::CannedResponse{200, {}, R"({"choices":[{"message":{"content":"late answer"}}]})", {}, false};
  });
  configure();
  set("deepseek_base_url", late.origin());
  AiLog log = review("p1");
  EXPECT_EQ(log.log_date, "2026-12-15");
  EXPECT_NE(late.requests()[0].body.find("Review (2026-12-14)"), std::string::npos);
  EXPECT_EQ(read_file(data_dir() / "logs" / "p1" / "2026-12-15.md"), "late answer");
}

// An unknown project fails before any request is sent. An id that can't serve as a folder name
// fails only after the answer has arrived, when the log is to be written.
TEST_F(ProjectReviewTest, UnknownProjectsAndUnsafeIds) {
  configure();
  test::FakeQor qor;
  EXPECT_EQ(review_outcome("nope", &qor), "ai.project_not_found");
  EXPECT_TRUE(qor.asked_chinese.has_value());  // personalization was read first
  EXPECT_EQ(standin.request_count(), 0u);

  add_project("..", "Dots");
  EXPECT_EQ(review_outcome(".."), "ai.io: invalid log file path");
  // The provider was asked once, so it is the write that was refused and not the review as a
  // whole.
  EXPECT_EQ(standin.request_count(), 1u);
  EXPECT_TRUE(log_rows().empty());
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "logs" / "2026-12-14.md"));
  // This is where logs/../2026-12-14.md would resolve to if the id were used as it stands.
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "2026-12-14.md"));
}

TEST_F(ProjectReviewTest, AFailedRequestWritesNothing) {
  add_site_work();
  configure();
  standin.set_mode(test::ProviderStandin::Mode::InsufficientBalance);
  EXPECT_EQ(review_outcome("p1"), "ai.insufficient_balance");
  EXPECT_TRUE(log_rows().empty());
  // Not even the project's folder may be created when the provider turns the request down.
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "logs" / "p1"));
}

// Puts rows and files in place directly instead of running a review, so a test can make the two
// disagree.
class ReviewLogsTest : public ProjectReviewTest {
 protected:
  // All rows get the same creation time, so the order of a listing can't come from that column.
  void add_log_row(const std::string& project, const std::string& date, const std::string& path) {
    auto lock = db.lock();
    lock.conn().execute(
        "INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES (?1, ?2, ?3, ?4)",
        {project, date, path, "2026-12-14T10:00:00+08:00"});
  }
  void put_file(const std::string& relative, const std::string& content) {
    auto file = data_dir() / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, which flushes the content before a
    // test reads it.
    std::ofstream(file, std::ios::binary) << content;
  }
};

// Rows are inserted out of order, and another project holds the newest date, which must not
// appear. An unknown project gives an empty list, not an error.
TEST_F(ReviewLogsTest, ListsNewestFirst) {
  add_project("p1", "Site");
  add_project("p2", "Other");
  for (const char* date : {"2026-12-01", "2026-12-14", "2026-11-30"})
    add_log_row("p1", date, std::string("logs/p1/") + date + ".md");
  add_log_row("p2", "2026-12-20", "logs/p2/2026-12-20.md");
  std::vector<std::string> dates;
  for (const AiLogEntry& e : list_project_logs(db, "p1")) dates.push_back(e.log_date);
  EXPECT_EQ(dates, (std::vector<std::string>{"2026-12-14", "2026-12-01", "2026-11-30"}));
  EXPECT_TRUE(list_project_logs(db, "nope").empty());
  EXPECT_EQ(to_json(list_project_logs(db, "nope")).dump(), "[]");
}

// Separates a missing row, which is a log not found, from a row whose file can't be read, which is
// an I/O error with its cause.
TEST_F(ReviewLogsTest, ReadingFailures) {
  add_project("p1", "Site");
  EXPECT_EQ(outcome([&] { get_project_log(db, "p1", "2026-12-14"); }), "ai.log_not_found");

  add_log_row("p1", "2026-12-14", "logs/p1/2026-12-14.md");
  EXPECT_EQ(outcome([&] { get_project_log(db, "p1", "2026-12-14"); }), "ai.io: No such file or directory");

  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so decoding must fail rather than hand
  // over damaged text.
  put_file("logs/p1/2026-12-13.md", "bad \xff\xfe bytes");
  add_log_row("p1", "2026-12-13", "logs/p1/2026-12-13.md");
  EXPECT_EQ(outcome([&] { get_project_log(db, "p1", "2026-12-13"); }),
            "ai.io: stream did not contain valid UTF-8");

  std::filesystem::create_directories(data_dir() / "logs");
  // The logs folder itself passes the path check, so the failure comes from trying to read a
  // directory.
  add_log_row("p1", "2026-12-12", "logs");
  EXPECT_EQ(outcome([&] { get_project_log(db, "p1", "2026-12-12"); }), "ai.io: Is a directory");
}

// The error tells the two failures apart: a missing file would give an I/O error, while these
// paths must be refused as not found before anything is opened.
TEST_F(ReviewLogsTest, StoredPathsOutsideTheLogsFolderAreNeverRead) {
  add_project("p1", "Site");
  put_file("secret.md", "secret");
  put_file("logs/ok.md", "fine");
  // Covers parent steps with either slash, absolute paths, drive letters, a leading dot step, a
  // file beside the logs folder and a different case of its name. Two of the targets really exist,
  // so their refusal can't be due to a missing file.
  const char* unsafe[] = {"logs/../secret.md", "logs\\..\\secret.md", "/etc/hostname",
                          "C:\\logs\\x.md", "C:logs/x.md", "./logs/ok.md", "secret.md",
                          "Logs/ok.md"};
  int day = 1;
  for (const char* path : unsafe) {
    char date[32];
    // A new day for each path, since a project has one log per day and the lookup goes by project
    // and date.
    std::snprintf(date, sizeof date, "2026-10-%02d", day++);
    add_log_row("p1", date, path);
    EXPECT_EQ(outcome([&] { get_project_log(db, "p1", date); }), "ai.log_not_found") << path;
  }
  // Backslashes count as separators, so this reads logs/ok.md. That is also why the parent step
  // written with backslashes has to be refused.
  add_log_row("p1", "2026-11-01", "logs\\ok.md");
  EXPECT_EQ(get_project_log(db, "p1", "2026-11-01"), "fine");
}

}  // namespace
}  // namespace kv
