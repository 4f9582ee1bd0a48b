/*
 * Checks what a review gets to read about the signed-in account: its personalization as prompt
 * text with a temperature, and its work schedule. Each test stores records through the page's
 * commands and reads them back through functions that take only the bridge and flags, so the
 * account comes from the session. Nothing stored, nobody signed in and a failed read all give the
 * same plain defaults instead of an error.
 */
#include "src/commands/ai/personal_review_reads.hpp"

#include "tests/unit/commands/qor_personal/personal_fixture.hpp"

namespace kv::test {
namespace {

using ReviewReads = PersonalTest;

// The goals hold one goal per line and the focus is a list of keys parted by commas. The
// temperature differs from the default 0.7, so a test can tell a real read from the fallback.
Json personal_record() {
  return {{"enabled", true},        {"role", "Indie developer"}, {"goals", "Ship the beta\nWrite docs"},
          {"tone", "direct"},       {"focus", "efficiency,balance"}, {"temperature", 1.3}};
}

TEST_F(ReviewReads, TheSignedInAccountsRecordBecomesItsLines) {
  ok("qor_set_ai_personalization", {{"data", personal_record()}});
  // With the flags (false, true) the text is English and includes the goals, each line numbered:
  // "Ship the beta\nWrite docs" becomes items 1 and 2. With (true, false) it is Chinese and leaves
  // the goals out. Focus keys turn into labels of the same language.
  Personalization period = personalization_prompt(bridge(), false, true);
  EXPECT_EQ(period.temperature, 1.3);
  EXPECT_TRUE(period.goals_check_in);
  EXPECT_EQ(period.profile,
            "\n\n## Personal profile\n- Role: Indie developer\n- Review focus: Efficiency, Work-life balance\n"
            "\n## Current goals\n1. Ship the beta\n2. Write docs\n");
  Personalization project = personalization_prompt(bridge(), true, false);
  EXPECT_FALSE(project.goals_check_in);
  EXPECT_EQ(project.profile, "\n\n## 个性化档案\n- 身份/角色：Indie developer\n- 复盘侧重点：效率、工作生活平衡\n");
}

TEST_F(ReviewReads, NobodySignedInOrNothingStoredReadsAsNoPersonalization) {
  Personalization nothing = personalization_prompt(bridge(), false, true);
  EXPECT_EQ(nothing.style, "");
  EXPECT_EQ(nothing.temperature, 0.7);
  ok("qor_set_ai_personalization", {{"data", personal_record()}});
  // The record stays in the database, so the empty result after this can only come from the
  // missing session.
  sign_out();
  Personalization signed_out = personalization_prompt(bridge(), false, true);
  EXPECT_EQ(signed_out.style, "");
  EXPECT_EQ(signed_out.profile, "");
  EXPECT_EQ(signed_out.temperature, 0.7);
  EXPECT_FALSE(signed_in_work_schedule(bridge()));
}

TEST_F(ReviewReads, AFailedReadIsNoPersonalizationAndNoSchedule) {
  ok("qor_set_ai_personalization", {{"data", personal_record()}});
  ok("qor_set_work_schedule",
     {{"data", {{"workdays", {true, true, true, true, false, false, false}}, {"start", "10:00"}, {"end", "16:00"}}}});
  // Both records were stored first, so the defaults below come from the failed read. The error is
  // not passed on: a review can go ahead without these extras.
  exec("DROP TABLE ai_personalization");
  exec("DROP TABLE work_schedule");
  EXPECT_EQ(personalization_prompt(bridge(), false, true).temperature, 0.7);
  EXPECT_FALSE(signed_in_work_schedule(bridge()));
}

TEST_F(ReviewReads, TheScheduleIsTheStoredOneAsStored) {
  EXPECT_FALSE(signed_in_work_schedule(bridge()));
  ok("qor_set_work_schedule",
     {{"data", {{"workdays", {true, true, true, true, false, false, false}}, {"start", "10:00"}, {"end", "16:00"}}}});
  std::optional<WorkScheduleData> read = signed_in_work_schedule(bridge());
  // Stops the test here, because reading through an empty optional is undefined.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->workdays, std::vector<bool>({true, true, true, true, false, false, false}));
  EXPECT_EQ(read->start, "10:00");
  EXPECT_EQ(read->end, "16:00");
  sign_in(kBob);
  EXPECT_FALSE(signed_in_work_schedule(bridge()));
}

}  // namespace
}  // namespace kv::test
