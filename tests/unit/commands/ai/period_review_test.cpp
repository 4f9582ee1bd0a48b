// analyze_period against a real store and the provider stand-in.
#include <gtest/gtest.h>

#include "src/commands/ai/analyze_period.hpp"
#include "src/commands/ai/review_prompts.hpp"
#include "src/commands/analysis/analysis_store.hpp"
#include "src/db/row_ops.hpp"
#include "tests/unit/commands/ai/review_fixture.hpp"

namespace kv {
namespace {

using test::ProviderStandin;

class PeriodReviewTest : public test::ReviewFixture {
 protected:
  // Three tasks done on Monday 2026-12-14 in two projects, one the day
  // before and one still pending.
  void add_monday_work() {
    // The padded and the blank description check trimming: the prompts show "Ship it" and "(no
    // description)". Beta is added first, yet the brief lists Alpha first.
    add_project("p-b", "Beta", true, "  Ship it  ");
    add_project("p-a", "Alpha", false, "   ");
    add_task("t1", "p-b", "Write spec", "normal", 45, "2026-12-14T09:00:00+08:00", "  outline  ");
    add_task("t2", "p-a", "Fix bug", "important", 60, "2026-12-14T10:00:00+08:00");
    // Finished at the same moment as t2 and added after it, but listed before it in the expected
    // prompts.
    add_task("t3", "p-b", "Deploy", "critical", 300, "2026-12-14T10:00:00+08:00");
    add_task("t0", "p-a", "Sunday work", "normal", 30, "2026-12-13T18:00:00+08:00");
    add_task("t9", "p-a", "Not yet", "normal", 30, std::nullopt);
  }

  // qor may be null, which stands for no Qor component at all; that differs from signed_out, where
  // the component exists without an account.
  AnalysisReport review(AnalysisPeriod period, QorReviewServices* qor) {
    return analyze_period(app, db, qor, period, fast);
  }
  std::string review_outcome(AnalysisPeriod period, QorReviewServices* qor) {
    return outcome([&] { review(period, qor); });
  }

  // One string per row in id order, so a test sees at once whether a second review replaced a row
  // or added one.
  std::vector<std::string> report_rows() {
    auto lock = db.lock();
    return db::collect_rows<std::string>(
        lock.conn(), "SELECT type || '|' || period_key || '|' || content FROM analysis_reports ORDER BY id",
        {}, [](const db::Row& r) { return r.text(0); });
  }

  SignedOutQorServices signed_out;
};

// Work hours are weighted by priority: normal 45 stays 45, important 60 × 1.5 = 90, critical 300 ×
// 2 = 600 minutes. A work day counts as 8 hours, so 600 minutes print as 1d 2h, and the total of
// 735 as 1d 4h 15min. The remaining time is simply 10:30 to 18:00, with no break taken off.
const char* const kMondayTodayEn =
    "# Today Achievement Record (2026-12-14)\n\n## Overview\n- Tasks completed: 3\n- Work hours: 1d 4h 15min\n"
    "\n## Time context\n- Current time: Mon 10:30. About 7h 30min of working time remains today "
    "(working hours 9:00\u201318:00), so more completions may still come in.\n"
    "\n## Project brief\n- Alpha (regular project): (no description)\n- Beta (core project): Ship it\n"
    "\n## Task list\n"
    "1. [Beta] Write spec (work hours 45min)\n   Description: outline\n"
    "2. [Beta] Deploy (work hours 1d 2h)\n"
    "3. [Alpha] Fix bug (work hours 1h 30min)\n";

// The same record as kMondayTodayEn, so a change to the Monday tasks has to be carried into both.
const char* const kMondayTodayZh =
    "# 今日 成果记录（2026-12-14）\n\n## 总览\n- 完成任务：3 个\n- 累计工时：1天4小时15分\n"
    "\n## 时间背景\n- 当前时间：周一 10:30。今天剩余工作时间约 7小时30分（工作时间按 9:00\u201318:00 计），"
    "后续还可能产生新的完成记录。\n"
    "\n## 项目情报\n- Alpha（普通项目）：（无简介）\n- Beta（核心项目）：Ship it\n"
    "\n## 任务清单\n"
    "1. [Beta] Write spec（工时 45分）\n   描述：outline\n"
    "2. [Beta] Deploy（工时 1天2小时）\n"
    "3. [Alpha] Fix bug（工时 1小时30分）\n";

TEST_F(PeriodReviewTest, ChatCompletionsBodyInEnglishIsExact) {
  add_monday_work();
  configure("openai_compatible");
  set("lang", "en");
  review(AnalysisPeriod::Today, &signed_out);
  // Compared as text and not as parsed JSON, so the order of the keys and the form of the numbers
  // count too.
  EXPECT_EQ(standin.last_request().body,
            "{\"model\":\"deepseek-chat\",\"messages\":[{\"role\":\"system\",\"content\":" +
                quoted(period_system_prompt(false, 500)) + "},{\"role\":\"user\",\"content\":" +
                quoted(kMondayTodayEn) + "}],\"stream\":false,\"temperature\":0.7}");
}

TEST_F(PeriodReviewTest, MessagesBodyInChineseIsExact) {
  add_monday_work();
  configure("anthropic");
  set("lang", "zh-CN");
  review(AnalysisPeriod::Today, nullptr);  // no Qor component: temperature 0.0
  // In this form the system prompt is a field of its own beside the messages, and the keys stand
  // in alphabetical order.
  EXPECT_EQ(standin.last_request().body,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":" + quoted(kMondayTodayZh) +
                ",\"role\":\"user\"}],\"model\":\"deepseek-chat\",\"system\":" +
                quoted(period_system_prompt(true, 500)) + ",\"temperature\":0.0}");
}

TEST_F(PeriodReviewTest, SystemPromptsCarryTheWordLimit) {
  for (bool zh : {false, true}) {
    std::string tpl = period_prompt_template(zh);
    EXPECT_EQ(std::count(tpl.begin(), tpl.end(), '\n'), 19) << zh;
    EXPECT_NE(tpl.back(), '\n');
    std::string filled = period_system_prompt(zh, 950);
    EXPECT_EQ(filled.find("{WORD_LIMIT}"), std::string::npos);
    // The placeholder has 12 characters and 950 has 3, so the filled text is 9 shorter. This holds
    // only if the placeholder occurs exactly once and the limit has three digits.
    EXPECT_EQ(filled.size(), tpl.size() - std::string("{WORD_LIMIT}").size() + 3);
  }
  EXPECT_EQ(period_prompt_template(false).rfind("You are the AI review assistant for Kelvarion.\n\n", 0), 0u);
  EXPECT_NE(period_system_prompt(false, 800).find("5. Keep the whole reply under 800 words, in Markdown;\n"),
            std::string::npos);
  EXPECT_NE(period_system_prompt(true, 650).find("5. 全文不超过 650 字，使用 Markdown 格式；\n"),
            std::string::npos);
}

TEST_F(PeriodReviewTest, YesterdayHasNoTimeContextAndWeeksGetLongerReviews) {
  add_monday_work();
  configure();
  review(AnalysisPeriod::Yesterday, &signed_out);
  auto body = parse_json(standin.last_request().body);
  // Only Sunday's task counts, and Beta, with nothing finished that day, is left out of the brief.
  EXPECT_EQ(body["messages"][1]["content"].get<std::string>(),
            "# Yesterday Achievement Record (2026-12-13)\n\n## Overview\n- Tasks completed: 1\n"
            "- Work hours: 30min\n\n## Project brief\n- Alpha (regular project): (no description)\n"
            "\n## Task list\n1. [Alpha] Sunday work (work hours 30min)\n");
  EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("under 500 words"), std::string::npos);

  // 2026-12-09 is the Wednesday of the week before the clock's Monday. A week's review gets 800
  // words where a day's gets 500.
  add_task("t5", "p-a", "Last week", "normal", 30, "2026-12-09T18:00:00+08:00");
  review(AnalysisPeriod::LastWeek, &signed_out);
  body = parse_json(standin.last_request().body);
  EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("under 800 words"), std::string::npos);
  EXPECT_EQ(body["messages"][1]["content"].get<std::string>().find("## Time context"), std::string::npos);
}

TEST_F(PeriodReviewTest, PersonalizationAndScheduleOfASignedInAccount) {
  add_monday_work();
  configure();
  test::FakeQor qor;
  qor.personalization = {"\n\n[Personalization]\n- Tone: direct", "## About me\n- Role: developer", 0.4, false};
  qor.has_goals = true;
  qor.schedule = WorkScheduleData{{true, true, true, true, true, true, false}, "08:30", "17:15"};
  review(AnalysisPeriod::Week, &qor);

  EXPECT_EQ(qor.asked_goals, true);
  EXPECT_EQ(qor.asked_chinese, false);
  auto body = parse_json(standin.last_request().body);
  EXPECT_EQ(body["temperature"].get<double>(), 0.4);
  // The personalization text is appended as it is and brings its own blank line. The limit is 950
  // here, against 800 for last week's review with nobody signed in.
  EXPECT_EQ(body["messages"][0]["content"].get<std::string>(),
            period_system_prompt(false, 950) + "\n\n[Personalization]\n- Tone: direct");
  // 10:30 to 17:15 is 405 minutes and 8:30 to 17:15 is 525, so 405 + 5 × 525 = 3030 minutes, or
  // 50h 30min. Unlike the work hours of tasks, this time is not folded into 8-hour days.
  std::string user = body["messages"][1]["content"];
  // 405 minutes left on Monday and 525 on each of Tuesday to Saturday.
  EXPECT_NE(user.find("\n## Time context\n- Current time: Mon 10:30. About 50h 30min of working time "
                      "remains this week (based on your custom working hours), so more completions "
                      "may still come in.\n"),
            std::string::npos)
      << user;
  // The second personalization text goes into the user message, between the project brief and the
  // task list.
  EXPECT_NE(user.find("- Beta (core project): Ship it\n## About me\n- Role: developer\n\n## Task list\n"),
            std::string::npos)
      << user;
}

TEST_F(PeriodReviewTest, UnusableSchedulesFallBackToTheDefault) {
  add_monday_work();
  configure();
  // Each entry breaks one rule: six days instead of seven, no working day at all, an end that is
  // not after the start, and an hour without its leading zero.
  const std::vector<WorkScheduleData> broken = {
      {{true, true, true, true, true, true}, "09:00", "18:00"},
      {{false, false, false, false, false, false, false}, "09:00", "18:00"},
      {{true, true, true, true, true, false, false}, "18:00", "18:00"},
      {{true, true, true, true, true, false, false}, "9:00", "18:00"},
  };
  for (const WorkScheduleData& s : broken) {
    test::FakeQor qor;
    qor.schedule = s;
    review(AnalysisPeriod::Today, &qor);
    std::string user = parse_json(standin.last_request().body)["messages"][1]["content"];
    // The wording matters as well as the hours: an accepted schedule would read "based on your
    // custom working hours", even with the same 9:00 to 18:00.
    EXPECT_NE(user.find("(working hours 9:00\u201318:00)"), std::string::npos) << s.start;
  }
}

TEST_F(PeriodReviewTest, StoresTheAnswerUnlocksFirstReviewAndBecomesYesterday) {
  add_monday_work();
  configure();
  // The spaces and line breaks at both ends check that the answer is stored and returned
  // untrimmed.
  const std::string answer = "  **Review**\n\n- keep going  \n";
  standin.set_answer(answer);
  AnalysisReport report = review(AnalysisPeriod::Today, &signed_out);
  EXPECT_EQ(report.period_key, "2026-12-14");
  EXPECT_EQ(report.content, answer);
  EXPECT_EQ(report.created_at, "2026-12-14T10:30:00+08:00");
  EXPECT_EQ(report_rows(), std::vector<std::string>{"today|2026-12-14|" + answer});

  auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "achievements://unlocked");
  bool first_review = false;
  // One event carries a list, in which the finished tasks may have unlocked other achievements
  // too, so the id is searched for and not expected at a fixed place.
  for (const Json& n : events[0].second) first_review |= n["id"] == "first_review";
  EXPECT_TRUE(first_review) << events[0].second.dump();

  // A second review of the day replaces the first; nothing new is unlocked.
  clock_.clock().advance(std::chrono::minutes(5));
  standin.set_answer("second");
  report = review(AnalysisPeriod::Today, &signed_out);
  EXPECT_EQ(report.created_at, "2026-12-14T10:35:00+08:00");
  EXPECT_EQ(report_rows(), std::vector<std::string>{"today|2026-12-14|second"});
  EXPECT_EQ(app.events().size(), 1u);

  // The start-up of the next day turns it into the report of yesterday.
  clock_.clock().advance(std::chrono::hours(24));
  {
    auto lock = db.lock();
    const std::string today = "2026-12-15";
    // The delete has to come before the update: it drops a 'today' report whose day already has a
    // 'yesterday' one, so the update cannot produce a second for that day. Here no such row
    // exists, and the report only changes its type.
    lock.conn().execute(
        "DELETE FROM analysis_reports\n         WHERE type = 'today' AND period_key != ?1\n"
        "           AND period_key IN (\n             SELECT period_key FROM analysis_reports WHERE "
        "type = 'yesterday'\n           )",
        {today});
    lock.conn().execute(
        "UPDATE analysis_reports SET type = 'yesterday'\n         WHERE type = 'today' AND period_key != ?1",
        {today});
    // The period key is still 2026-12-14, which is what yesterday_key() gives now that the clock
    // stands on the 15th.
    auto stored = read_period_report(lock.conn(), AnalysisPeriod::Yesterday, yesterday_key());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->content, "second");
    EXPECT_FALSE(read_period_report(lock.conn(), AnalysisPeriod::Today, today_key()).has_value());
  }
}

TEST_F(PeriodReviewTest, AnEmptyPeriodFailsBeforeAnyRequest) {
  add_project("p-a", "Alpha");
  // Finished long before this week, while t7 has no completion time, so neither counts for the
  // period.
  add_task("t6", "p-a", "Old", "normal", 30, "2026-11-01T10:00:00+08:00");
  add_task("t7", "p-a", "Pending", "normal", 30, std::nullopt);
  configure();
  EXPECT_EQ(review_outcome(AnalysisPeriod::Week, &signed_out), "ai.empty_period");
  // Also without any provider configured.
  {
    auto lock = db.lock();
    lock.conn().execute("DELETE FROM settings WHERE key = 'deepseek_api_key'");
  }
  EXPECT_EQ(review_outcome(AnalysisPeriod::Today, nullptr), "ai.empty_period");
  EXPECT_EQ(standin.request_count(), 0u);
  EXPECT_TRUE(report_rows().empty());
}

TEST_F(PeriodReviewTest, AFailedRequestStoresNothing) {
  add_monday_work();
  configure("openai_compatible", std::string("sk-wrong"));
  EXPECT_EQ(review_outcome(AnalysisPeriod::Today, &signed_out), "ai.unauthorized");
  standin.set_mode(ProviderStandin::Mode::TooManyRequests);
  configure();
  // Only the start is compared; what follows the status line is left open.
  EXPECT_EQ(review_outcome(AnalysisPeriod::Today, &signed_out).rfind("ai.request: HTTP 429 Too Many Requests: ", 0), 0u);
  EXPECT_TRUE(report_rows().empty());
  EXPECT_TRUE(app.events().empty());
}

TEST_F(PeriodReviewTest, LanguageComesFromTheSettingElseFromTheSystem) {
  add_monday_work();
  configure();
  // The first line of the user message is enough to tell which language the prompt was built in.
  auto header = [&] {
    review(AnalysisPeriod::Today, &signed_out);
    std::string user = parse_json(standin.last_request().body)["messages"][1]["content"];
    return user.substr(0, user.find('\n'));
  };
  {
    // LANGUAGE is changed for this block only; after it the same "auto" setting gives English.
    // zh_TW leads to the same Chinese text as zh-CN.
    test::EnvGuard zh_tw;
    zh_tw.set("LANGUAGE", "zh_TW.UTF-8");
    set("lang", "auto");
    EXPECT_EQ(header(), "# 今日 成果记录（2026-12-14）");
    set("lang", "en");
    EXPECT_EQ(header(), "# Today Achievement Record (2026-12-14)");
    set("lang", "zh-cn");  // not an exact match: the system decides
    EXPECT_EQ(header(), "# 今日 成果记录（2026-12-14）");
  }
  set("lang", "auto");
  EXPECT_EQ(header(), "# Today Achievement Record (2026-12-14)");
  set("lang", "zh-CN");
  EXPECT_EQ(header(), "# 今日 成果记录（2026-12-14）");
}

TEST_F(PeriodReviewTest, OfficialServiceSwitch) {
  add_monday_work();
  configure("openai_compatible", std::nullopt);
  // Switched on, nobody signed in, no own key.
  set("ai_use_official", "1");
  EXPECT_EQ(review_outcome(AnalysisPeriod::Today, &signed_out), "ai.not_logged_in");
  // Anything but the single character 1 is off.
  for (const char* off : {"true", "01", " 1", ""}) {
    set("ai_use_official", off);
    // The error tells which path was taken: ai.not_logged_in comes from the official service,
    // ai.ai_not_configured from the user's own provider without a key.
    EXPECT_EQ(review_outcome(AnalysisPeriod::Today, &signed_out), "ai.ai_not_configured") << off;
  }
  EXPECT_EQ(standin.request_count(), 0u);

  test::FakeQor qor;
  set("ai_use_official", "1");
  qor.official_answer = "";  // taken as it comes
  // An empty official answer is a valid report and not a failure, and the unchanged request count
  // shows that the own provider was not asked.
  EXPECT_EQ(review(AnalysisPeriod::Today, &qor).content, "");
  EXPECT_EQ(qor.official_calls, 1);
  EXPECT_EQ(qor.last_temperature, 0.7);
  EXPECT_EQ(standin.request_count(), 0u);
}

}  // namespace
}  // namespace kv
