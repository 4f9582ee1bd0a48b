// Duration texts, compact numbers, the time context and work schedules.
#include <gtest/gtest.h>

#include <limits>

#include "src/commands/ai/work_schedule.hpp"
#include "src/commands/ai/work_time.hpp"

namespace kv {
namespace {

// A day here is a working day of eight hours, so 480 minutes make 1d and 545 make 1d 1h 5min (480
// + 60 + 5). Parts that are zero are left out.
TEST(WorkTime, WeightedMinutesAsDurations) {
  struct Case {
    double minutes;
    const char* en;
    const char* zh;
  };
  // Rounding comes before splitting: 59.5 becomes 60 and prints as 1h, not 60min. Negative values
  // and NaN print as zero.
  const Case cases[] = {
      {0, "0min", "0分"},         {0.4, "0min", "0分"},
      {-30, "0min", "0分"},       {std::numeric_limits<double>::quiet_NaN(), "0min", "0分"},
      {45, "45min", "45分"},      {45.5, "46min", "46分"},
      {59.5, "1h", "1小时"},      {480, "1d", "1天"},
      {545, "1d 1h 5min", "1天1小时5分"}, {1500, "3d 1h", "3天1小时"},
      {2430, "5d 30min", "5天30分"},      {540, "1d 1h", "1天1小时"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_work_time_en(c.minutes), c.en) << c.minutes;
    EXPECT_EQ(format_work_time_zh(c.minutes), c.zh) << c.minutes;
  }
  // Too large for a 64-bit integer, so the value is held at the maximum, 9223372036854775807.
  // Divided by 480 that is 19215358410114116 days with 127 minutes over, or 2h 7min.
  EXPECT_EQ(format_work_time_en(1e300), "19215358410114116d 2h 7min");
}

TEST(WorkTime, ScoreNumbersAndRemainingTime) {
  // Whole scores lose their decimal point, others keep their fraction.
  EXPECT_EQ(format_score_number(12.0), "12");
  EXPECT_EQ(format_score_number(0.0), "0");
  EXPECT_EQ(format_score_number(7.5), "7.5");
  EXPECT_EQ(format_score_number(22.5), "22.5");
  EXPECT_EQ(format_score_number(67.5), "67.5");

  struct Case {
    std::int64_t r;
    const char* en;
    const char* zh;
  };
  // Remaining time isn't split into days, so 540 minutes stay 9h. Negative input is not clamped:
  // C++ division truncates toward zero, which turns -90 into -1 hour and -30 minutes, and -59 into
  // zero hours, which are omitted.
  const Case cases[] = {{90, "1h 30min", "1小时30分"}, {540, "9h", "9小时"},   {60, "1h", "1小时"},
                        {15, "15min", "15分钟"},       {0, "0min", "0分钟"},   {-59, "-59min", "-59分钟"},
                        {-90, "-1h -30min", "-1小时-30分"}};
  for (const Case& c : cases) {
    EXPECT_EQ(format_remaining_en(c.r), c.en) << c.r;
    EXPECT_EQ(format_remaining_zh(c.r), c.zh) << c.r;
  }
}

// A local time at UTC+8; the last field is the offset in seconds, 8 × 3600 = 28800.
LocalDateTime at(int y, int m, int d, int h, int mi, int s = 0) { return {y, m, d, h, mi, s, 28800}; }

TEST(TimeContext, Today) {
  const EffectiveSchedule standard;
  // 2026-12-14 is a Monday.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, false, at(2026, 12, 14, 10, 30, 59), standard),
            "- Current time: Mon 10:30. About 7h 30min of working time remains today "
            "(working hours 9:00\u201318:00), so more completions may still come in.");
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, true, at(2026, 12, 14, 10, 30), standard),
            "- 当前时间：周一 10:30。今天剩余工作时间约 7小时30分（工作时间按 9:00\u201318:00 计），"
            "后续还可能产生新的完成记录。");
  // Before the start of work the count begins at 9:00, not at the current time, so the full nine
  // hours remain.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, false, at(2026, 12, 14, 8, 0), standard),
            "- Current time: Mon 08:00. About 9h of working time remains today "
            "(working hours 9:00\u201318:00), so more completions may still come in.");
  const char* none_en =
      "No working time remains today (past your working hours or a non-workday), so this data is "
      "close to final.";
  // The end of the working day is exclusive: at 18:00 sharp nothing remains.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, false, at(2026, 12, 14, 18, 0), standard),
            std::string("- Current time: Mon 18:00. ") + none_en);
  // A Saturday at 11:00 lies within the hours but not on a workday, and gets the same sentence.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, false, at(2026, 12, 19, 11, 0), standard),
            std::string("- Current time: Sat 11:00. ") + none_en);
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, true, at(2026, 12, 20, 11, 0), standard),
            "- 当前时间：周日 11:00。今天已无剩余工作时间（已过工作时间或今天为非工作日），本期数据接近最终。");

  // Start and end are minutes since midnight. At 17:00 there are 1035 - 1020 = 15 minutes left,
  // and the custom flag replaces the stated hours with a general phrase.
  EffectiveSchedule custom;
  custom.start = 510;  // 08:30
  custom.end = 1035;   // 17:15
  custom.custom = true;
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, false, at(2026, 12, 16, 17, 0), custom),
            "- Current time: Wed 17:00. About 15min of working time remains today (based on your "
            "custom working hours), so more completions may still come in.");
  EXPECT_EQ(build_time_context(AnalysisPeriod::Today, true, at(2026, 12, 16, 17, 0), custom),
            "- 当前时间：周三 17:00。今天剩余工作时间约 15分钟（按你的自定义工作时间计），"
            "后续还可能产生新的完成记录。");
}

TEST(TimeContext, WeekAndClosedPeriods) {
  const EffectiveSchedule standard;
  // The rest of today plus the full workdays that follow: 4 hours on Wednesday, then 9 each on
  // Thursday and Friday, 22 in all.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, false, at(2026, 12, 16, 14, 0), standard),
            "- Current time: Wed 14:00. About 22h of working time remains this week "
            "(working hours 9:00\u201318:00), so more completions may still come in.");
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, true, at(2026, 12, 19, 10, 0), standard),
            "- 当前时间：周六 10:00。本周已无剩余工作时间（剩余日子均为休息日），本期数据接近最终。");
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, false, at(2026, 12, 19, 10, 0), standard),
            "- Current time: Sat 10:00. No working time remains this week (the remaining days are "
            "non-workdays), so this data is close to final.");

  EffectiveSchedule with_sunday;
  // The list starts on Monday, so this week has Saturday off and Sunday as a workday.
  with_sunday.workdays = {true, true, true, true, true, false, true};
  with_sunday.custom = true;
  // Nothing counts for Saturday itself, but the whole of Sunday is still ahead: 9 hours.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, false, at(2026, 12, 19, 10, 0), with_sunday),
            "- Current time: Sat 10:00. About 9h of working time remains this week (based on your "
            "custom working hours), so more completions may still come in.");
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, true, at(2026, 12, 19, 10, 0), with_sunday),
            "- 当前时间：周六 10:00。本周剩余工作时间约 9小时（按你的自定义工作时间计），"
            "后续还可能产生新的完成记录。");
  // Sunday has no later day; across New Year the weekday comes from the date.
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, false, at(2026, 12, 20, 12, 0), with_sunday),
            "- Current time: Sun 12:00. About 6h of working time remains this week (based on your "
            "custom working hours), so more completions may still come in.");
  EXPECT_EQ(build_time_context(AnalysisPeriod::Week, false, at(2027, 1, 1, 17, 0), standard),
            "- Current time: Fri 17:00. About 1h of working time remains this week "
            "(working hours 9:00\u201318:00), so more completions may still come in.");

  // Periods that have already ended get no text at all, as no more completions are expected in
  // them.
  for (bool zh : {false, true}) {
    EXPECT_FALSE(build_time_context(AnalysisPeriod::Yesterday, zh, at(2026, 12, 14, 10, 0), standard));
    EXPECT_FALSE(build_time_context(AnalysisPeriod::LastWeek, zh, at(2026, 12, 14, 10, 0), standard));
  }
}

// Times become minutes since midnight, so 09:30 is 9 × 60 + 30 = 570.
TEST(WorkSchedule, ParsesTimesAndFallsBackToTheDefault) {
  EXPECT_EQ(parse_hhmm("00:00"), 0);
  EXPECT_EQ(parse_hhmm("09:30"), 570);
  EXPECT_EQ(parse_hhmm("23:59"), 1439);
  // The form is strict: two digits, a colon, two digits, with the hour below 24 and the minute
  // below 60. A sign, a missing zero or an extra digit gives no value instead of a guess.
  for (const char* bad : {"24:00", "12:60", "9:30", "09:3", "09-30", "09:300", "+9:30", "0a:00", ""})
    EXPECT_FALSE(parse_hhmm(bad).has_value()) << bad;

  // A weekend-only schedule. Index 0 is Monday and 6 is Sunday.
  EffectiveSchedule s = effective_schedule(
      WorkScheduleData{{false, false, false, false, false, true, true}, "10:00", "14:00"});
  EXPECT_TRUE(s.custom);
  EXPECT_EQ(s.start, 600);
  EXPECT_EQ(s.end, 840);
  EXPECT_TRUE(s.workdays[6]);
  EXPECT_FALSE(s.workdays[0]);

  EXPECT_FALSE(effective_schedule(std::nullopt).custom);
  // A single workday flag doesn't describe a week. The result is the complete default, Monday to
  // Friday from 540 to 1080, and it isn't marked as custom.
  EffectiveSchedule fallback = effective_schedule(WorkScheduleData{{true}, "09:00", "18:00"});
  EXPECT_FALSE(fallback.custom);
  EXPECT_EQ(fallback.start, 540);
  EXPECT_EQ(fallback.end, 1080);
  EXPECT_EQ(fallback.workdays, (std::array<bool, 7>{true, true, true, true, true, false, false}));
}

}  // namespace
}  // namespace kv
