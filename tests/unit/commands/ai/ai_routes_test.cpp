// The AI commands through the command router: argument order and reply form.
#include <gtest/gtest.h>

#include "src/commands/ai/ai_routes.hpp"
#include "src/router/router.hpp"
#include "tests/support/routed_store.hpp"
#include "tests/unit/commands/ai/review_fixture.hpp"

namespace kv {
namespace {

class AiRoutesTest : public test::ReviewFixture {
 protected:
  AiRoutesTest() { routes.use_store(db); }
  Reply call(const std::string& name, Json args) { return routes.call(name, std::move(args)); }

  test::RoutedStore routes{bind_ai_commands};
};

TEST_F(AiRoutesTest, RepliesAndErrorTexts) {
  add_project("p1", "Site");
  {
    auto lock = db.lock();
    lock.conn().execute(
        "INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES "
        "('p1', '2026-12-14', 'logs/p1/2026-12-14.md', '2026-12-14T10:00:00+08:00')");
  }
  Reply list = call("list_project_logs", {{"projectId", "p1"}});
  ASSERT_EQ(list.kind, Reply::Kind::Value);
  EXPECT_EQ(list.value.dump(),
            R"([{"logDate":"2026-12-14","filePath":"logs/p1/2026-12-14.md","createdAt":"2026-12-14T10:00:00+08:00"}])");

  Reply missing = call("get_project_log", {{"projectId", "p1"}, {"logDate", "2026-12-01"}});
  EXPECT_EQ(missing.kind, Reply::Kind::Error);
  EXPECT_EQ(missing.error, "ai.log_not_found");

  // No key is configured yet, and still the reply is about the empty period: that check comes
  // before the provider is looked at.
  Reply empty = call("analyze_period", {{"period", "week"}});
  EXPECT_EQ(empty.error, "ai.empty_period");

  // Period names are matched with their case, so "Week" is refused where "week" above was
  // accepted.
  Reply bad_period = call("analyze_period", {{"period", "Week"}});
  EXPECT_EQ(bad_period.kind, Reply::Kind::Error);
  EXPECT_NE(bad_period.error.find("`period`"), std::string::npos) << bad_period.error;

  Reply no_id = call("analyze_project", Json::object());
  EXPECT_NE(no_id.error.find("`projectId`"), std::string::npos) << no_id.error;

  // This has to stay ahead of configure(), which supplies the key.
  Reply no_key = call("test_deepseek_connection", Json::object());
  EXPECT_EQ(no_key.error, "ai.no_api_key");

  configure();
  Reply ok = call("test_deepseek_connection", Json::object());
  ASSERT_EQ(ok.kind, Reply::Kind::Value);
  EXPECT_EQ(ok.value, "连接成功，API 可用");

  Reply unknown = call("analyze_project", {{"projectId", "nope"}});
  EXPECT_EQ(unknown.error, "ai.project_not_found");
}

TEST_F(AiRoutesTest, ReviewsRunAsNobodySignedIn) {
  add_project("p1", "Site");
  // Without a finished task today, analyze_period would stop at ai.empty_period and never get to
  // the sign-in check.
  add_task("t1", "p1", "Work", "normal", 30, "2026-12-14T09:00:00+08:00");
  configure("openai_compatible", std::nullopt);
  set("ai_use_official", "1");
  EXPECT_EQ(call("analyze_period", {{"period", "today"}}).error, "ai.not_logged_in");
  EXPECT_EQ(call("analyze_project", {{"projectId", "p1"}}).error, "ai.not_logged_in");

  configure();
  standin.set_answer("fine work");
  Reply report = call("analyze_period", {{"period", "today"}});
  ASSERT_EQ(report.kind, Reply::Kind::Value) << report.error;
  EXPECT_EQ(report.value.dump(),
            R"({"periodKey":"2026-12-14","content":"fine work","createdAt":"2026-12-14T10:30:00+08:00"})");
  // 0.7 is the temperature of a signed-out services object; a review given a null pointer sends
  // 0.0. So the bound command does pass such an object.
  EXPECT_EQ(parse_json(standin.last_request().body)["temperature"].get<double>(), 0.7);

  Reply log = call("analyze_project", {{"projectId", "p1"}});
  ASSERT_EQ(log.kind, Reply::Kind::Value) << log.error;
  EXPECT_EQ(log.value.dump(),
            R"({"projectId":"p1","logDate":"2026-12-14","content":"fine work","createdAt":"2026-12-14T10:30:00+08:00"})");
  Reply text = call("get_project_log", {{"projectId", "p1"}, {"logDate", "2026-12-14"}});
  EXPECT_EQ(text.value, "fine work");
}

}  // namespace
}  // namespace kv
