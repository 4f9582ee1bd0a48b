/*
 * Checks the text that a stored personalization record adds to an AI review: a style part, a
 * profile part, a temperature and a flag for the goals check-in. Records are built by one helper,
 * passed to personalization_lines with a language flag and a flag for including goals, and
 * compared in full by a second helper. The expected texts are written out byte by byte, so a
 * changed blank line, dash or list number fails a test. The lookup of focus labels is also tested
 * on its own, since its results appear in both the style and the profile.
 */
#include "src/commands/ai/personalization_lines.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// Expected as the last line of the style text when goals are included and present. It ends in a
// newline like the other lines, so a test can append it directly.
const std::string kCheckInEn =
    "- After your conclusions, add a \"Goals check-in\" section: for each goal, state how this period relates to "
    "it, the progress and any drift; if a goal is unrelated, say so plainly; where there is drift, give concrete "
    "suggestions to get back on track.\n";
const std::string kCheckInZh =
    "- 在结论之后输出「目标对照」小节：逐条说明本周期与目标的关联、进展与偏差；无关联的目标直说无关联；如有偏差，"
    "给出回到轨道的具体建议。\n";
// Expected for the default tone and for a tone key that is not recognised.
const std::string kEncouragingEn = "- Tone: Encouraging — warm and supportive, acknowledge effort and progress\n";
const std::string kEncouragingZh = "- 语气：鼓励型——语气温暖鼓励，多肯定投入与进展\n";

// Builds a record that is switched on. Goals are one string with a line per goal, and focus is a
// comma-separated list of keys.
AiPersonalizationData on(std::string role, std::string goals, std::string tone, std::string focus,
                         double temperature = 0.9) {
  return {true, std::move(role), std::move(goals), std::move(tone), std::move(focus), temperature};
}

// Uses EXPECT rather than ASSERT, so one run reports each part that differs. The temperature is
// compared exactly because it is passed through, not calculated.
void expect(const Personalization& got, const std::string& style, const std::string& profile, double temperature,
            bool check_in) {
  EXPECT_EQ(got.style, style);
  EXPECT_EQ(got.profile, profile);
  EXPECT_EQ(got.temperature, temperature);
  EXPECT_EQ(got.goals_check_in, check_in);
}

// size() counts UTF-8 bytes, not characters. The Chinese text has 65 characters of three bytes
// each, plus a dash, a space and a newline: 195 + 3 = 198.
TEST(PersonalizationLines, TheCheckInInstructionsAreTheirExactLength) {
  EXPECT_EQ(kCheckInEn.size(), 248u);
  EXPECT_EQ(kCheckInZh.size(), 198u);
}

TEST(PersonalizationLines, AFullPeriodReviewInBothLanguages) {
  const AiPersonalizationData record = on("Indie developer", "Ship the beta\nWrite docs", "direct", "efficiency,balance");
  // The first flag selects Chinese, the second includes the goals. Adjacent literals are joined
  // before the + applies, so the check-in text lands after the focus line.
  expect(personalization_lines(record, false, true),
         "\n\n[Personalization]\n"
         "- Tone: Direct — be blunt and call out problems and risks directly\n"
         "- Review focus: Efficiency, Work-life balance — analyze these areas in depth and keep the rest brief.\n" +
             kCheckInEn,
         "\n\n## Personal profile\n"
         "- Role: Indie developer\n"
         "- Review focus: Efficiency, Work-life balance\n"
         "\n## Current goals\n"
         "1. Ship the beta\n"
         "2. Write docs\n",
         0.9, true);
  expect(personalization_lines(record, true, true),
         "\n\n【个性化】\n"
         "- 语气：直率型——语气直率犀利，直接点出问题与风险\n"
         "- 复盘侧重点：效率、工作生活平衡——请重点分析这些方面，其余从简。\n" +
             kCheckInZh,
         "\n\n## 个性化档案\n"
         "- 身份/角色：Indie developer\n"
         "- 复盘侧重点：效率、工作生活平衡\n"
         "\n## 当前目标\n"
         "1. Ship the beta\n"
         "2. Write docs\n",
         0.9, true);
}

// The record does hold a goal, but with the goals flag off the goals section, the check-in
// instruction and the check-in flag must all be absent.
TEST(PersonalizationLines, AProjectReviewLeavesTheGoalsOut) {
  const AiPersonalizationData record = on("Writer", "Finish draft", "concise", "quality,learning");
  expect(personalization_lines(record, false, false),
         "\n\n[Personalization]\n"
         "- Tone: Concise — keep it tight and to the point, no fluff\n"
         "- Review focus: Quality, Learning & growth — analyze these areas in depth and keep the rest brief.\n",
         "\n\n## Personal profile\n- Role: Writer\n- Review focus: Quality, Learning & growth\n", 0.9, false);
  expect(personalization_lines(record, true, false),
         "\n\n【个性化】\n- 语气：简洁型——行文简洁克制，减少铺垫，只给干货\n"
         "- 复盘侧重点：质量、学习成长——请重点分析这些方面，其余从简。\n",
         "\n\n## 个性化档案\n- 身份/角色：Writer\n- 复盘侧重点：质量、学习成长\n", 0.9, false);
}

// The default tone alone does not count as something to say. The temperature still comes from the
// record, even when it is switched off; 0.7 applies when there is no record.
TEST(PersonalizationLines, NothingToSayGivesEmptyTextsButTheStoredTemperature) {
  struct Case {
    const char* name;
    std::optional<AiPersonalizationData> record;
    double temperature;
  };
  AiPersonalizationData off = on("Dev", "Goal", "direct", "quality", 1.2);
  off.enabled = false;
  // Blank means more than empty: the ideographic space U+3000, bare line endings and a focus list
  // of nothing but commas and spaces must also produce no text.
  const Case cases[] = {
      {"signed out or nothing stored", std::nullopt, 0.7},
      {"switched off", off, 1.2},
      {"switched on, all empty, default tone", on("", "", "encouraging", "", 1.5), 1.5},
      {"blank role and goals, empty focus pieces", on("  \u3000", "\n \r\n", "encouraging", " , ,", 0.3), 0.3},
  };
  for (const Case& c : cases) {
    // Names the record in a failure message, as four flag combinations share the same check.
    SCOPED_TRACE(c.name);
    for (bool chinese : {false, true})
      for (bool goals : {false, true}) expect(personalization_lines(c.record, chinese, goals), "", "", c.temperature, false);
  }
}

// A tone other than the default produces a style line by itself while the profile stays empty.
// Asking for goals sets no check-in flag when the record has none.
TEST(PersonalizationLines, AToneAloneIsStillALine) {
  expect(personalization_lines(on("", "", "direct", ""), false, true),
         "\n\n[Personalization]\n- Tone: Direct — be blunt and call out problems and risks directly\n", "", 0.9,
         false);
  // An unknown tone is not the default one, so it speaks, with the default label.
  expect(personalization_lines(on("", "", "Direct", ""), true, true), "\n\n【个性化】\n" + kEncouragingZh, "", 0.9,
         false);
}

TEST(PersonalizationLines, GoalsOnlyDependOnTheKindOfReview) {
  // Windows line endings, an empty line and padding around a goal. The empty line must not use up
  // a number, so Second becomes 2.
  const AiPersonalizationData record = on("", "First\r\n\r\n  Second  \r\n", "encouraging", "");
  // The goals are left out here, yet they still count as something to say: the default tone line
  // appears, which it would not for a record without goals.
  expect(personalization_lines(record, false, false), "\n\n[Personalization]\n" + kEncouragingEn, "", 0.9, false);
  expect(personalization_lines(record, false, true), "\n\n[Personalization]\n" + kEncouragingEn + kCheckInEn,
         "\n## Current goals\n1. First\n2. Second\n", 0.9, true);
  expect(personalization_lines(record, true, true), "\n\n【个性化】\n" + kEncouragingZh + kCheckInZh,
         "\n## 当前目标\n1. First\n2. Second\n", 0.9, true);
}

TEST(PersonalizationLines, FocusKeysKeepTheirOrderAndUnknownOnesGetAPlaceholder) {
  // The space before efficiency is trimmed, speed is not a known key and balance is given twice.
  // Duplicates are kept, so four labels come out in the order of the list.
  const AiPersonalizationData record = on("", "", "encouraging", "balance, efficiency,speed,balance");
  Personalization en = personalization_lines(record, false, false);
  EXPECT_EQ(en.profile, "\n\n## Personal profile\n- Review focus: Work-life balance, Efficiency, Focus, Work-life balance\n");
  Personalization zh = personalization_lines(record, true, false);
  EXPECT_EQ(zh.profile, "\n\n## 个性化档案\n- 复盘侧重点：工作生活平衡、效率、侧重点、工作生活平衡\n");
}

TEST(PersonalizationLines, FocusLabels) {
  struct Case {
    const char* key;
    const char* zh;
    const char* en;
  };
  // Keys are matched with regard to case, so Quality gets the placeholder just as an empty key
  // does.
  const Case cases[] = {{"efficiency", "效率", "Efficiency"},
                        {"quality", "质量", "Quality"},
                        {"balance", "工作生活平衡", "Work-life balance"},
                        {"learning", "学习成长", "Learning & growth"},
                        {"Quality", "侧重点", "Focus"},
                        {"", "侧重点", "Focus"}};
  for (const Case& c : cases) {
    EXPECT_EQ(focus_label_zh(c.key), c.zh) << c.key;
    EXPECT_EQ(focus_label_en(c.key), c.en) << c.key;
  }
}

}  // namespace
}  // namespace kv
