/*
 * Pins down the day and week keys that name analysis periods, and the way back from a week key to
 * its dates. One table fixes a time zone and a clock and compares the keys for the current and
 * previous day and week; a walk over eleven years then checks formatting and parsing against each
 * other. The last tests cover malformed week keys and the texts of the four periods.
 */
#include <gtest/gtest.h>

#include "src/period/period.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// A wall-clock time in the zone tz, followed by the four keys expected at that moment.
struct KeyCase {
  const char* tz;
  int y, mo, d, h, mi, s;
  const char* today;
  const char* yesterday;
  const char* week;
  const char* last_week;
};

TEST(PeriodKeys, FollowTheLocalCalendarDate) {
  // ISO weeks belong to the year that holds their Thursday. Monday 2024-12-30 has its Thursday on
  // 2025-01-02, hence 2025-W01, while Friday 2027-01-01 has it on 2026-12-31, hence 2026-W53.
  const KeyCase cases[] = {
      {"UTC", 2026, 12, 14, 12, 0, 0, "2026-12-14", "2026-12-13", "2026-W51", "2026-W50"},
      {"UTC", 2026, 3, 1, 12, 0, 0, "2026-03-01", "2026-02-28", "2026-W09", "2026-W08"},
      {"UTC", 2028, 3, 1, 12, 0, 0, "2028-03-01", "2028-02-29", "2028-W09", "2028-W08"},
      {"UTC", 2024, 12, 30, 12, 0, 0, "2024-12-30", "2024-12-29", "2025-W01", "2024-W52"},
      {"UTC", 2027, 1, 1, 12, 0, 0, "2027-01-01", "2026-12-31", "2026-W53", "2026-W52"},
      {"UTC", 2021, 1, 3, 12, 0, 0, "2021-01-03", "2021-01-02", "2020-W53", "2020-W52"},
      {"UTC", 2027, 1, 4, 12, 0, 0, "2027-01-04", "2027-01-03", "2027-W01", "2026-W53"},
      {"UTC", 2020, 12, 31, 12, 0, 0, "2020-12-31", "2020-12-30", "2020-W53", "2020-W52"},
      {"UTC", 2021, 1, 4, 0, 0, 0, "2021-01-04", "2021-01-03", "2021-W01", "2020-W53"},
      // Around midnight: Sunday's last second and Monday's first.
      {"Europe/Berlin", 2026, 12, 13, 23, 59, 59, "2026-12-13", "2026-12-12", "2026-W50",
       "2026-W49"},
      {"Europe/Berlin", 2026, 12, 14, 0, 0, 0, "2026-12-14", "2026-12-13", "2026-W51",
       "2026-W50"},
      // The day after the spring change has 23 hours behind it: 24 hours back
      // would land on the day before yesterday, 7 × 24 hours on the week before last.
      {"Europe/Berlin", 2026, 3, 30, 0, 30, 0, "2026-03-30", "2026-03-29", "2026-W14",
       "2026-W13"},
      {"Europe/Berlin", 2026, 3, 29, 3, 30, 0, "2026-03-29", "2026-03-28", "2026-W13",
       "2026-W12"},
      // The autumn change day has 25 hours: 24 hours back would stay on it.
      {"Europe/Berlin", 2026, 10, 25, 23, 30, 0, "2026-10-25", "2026-10-24", "2026-W43",
       "2026-W42"},
      {"Europe/Berlin", 2026, 11, 1, 23, 30, 0, "2026-11-01", "2026-10-31", "2026-W44",
       "2026-W43"},
      // Local, never UTC: 07:00 in Shanghai is still the previous day in UTC.
      {"Asia/Shanghai", 2026, 12, 14, 7, 0, 0, "2026-12-14", "2026-12-13", "2026-W51",
       "2026-W50"},
  };
  for (const auto& c : cases) {
    // The zone comes before the clock, because the row's fields are local time and must be turned
    // into an instant under that zone.
    test::ScopedTimeZone tz(c.tz);
    test::ScopedClock clock(test::local_time(c.y, c.mo, c.d, c.h, c.mi, c.s));
    SCOPED_TRACE(std::string(c.tz) + " " + c.today);
    EXPECT_EQ(today_key(), c.today);
    EXPECT_EQ(yesterday_key(), c.yesterday);
    EXPECT_EQ(this_week_key(), c.week);
    EXPECT_EQ(last_week_key(), c.last_week);
    // period_key has to agree with the four direct functions, so both are held to the same
    // expected values.
    EXPECT_EQ(period_key(AnalysisPeriod::Today), c.today);
    EXPECT_EQ(period_key(AnalysisPeriod::Yesterday), c.yesterday);
    EXPECT_EQ(period_key(AnalysisPeriod::Week), c.week);
    EXPECT_EQ(period_key(AnalysisPeriod::LastWeek), c.last_week);
  }
}

TEST(PeriodKeys, EveryWeekOfADecadeParsesBackToItsOwnDays) {
  // Walking day by day through 2019..2029 (two 53-week years): each day lies
  // inside the range its own week key parses to, and Monday starts a new key.
  test::ScopedTimeZone tz("UTC");
  Date day = std::chrono::year(2019) / 1 / 1;
  std::string previous;
  // 11 × 366 is 4026 steps, while 2019 to 2029 has 4018 days, so the walk covers all of them and
  // ends on 2030-01-08.
  for (int i = 0; i < 11 * 366; ++i, day = add_days(day, 1)) {
    std::string key = format_week_key(iso_week_of(day));
    auto range = parse_week_key(key);
    ASSERT_TRUE(range) << key;
    EXPECT_LE(std::chrono::sys_days(range->monday), std::chrono::sys_days(day)) << key;
    EXPECT_GE(std::chrono::sys_days(range->sunday), std::chrono::sys_days(day)) << key;
    bool monday = std::chrono::weekday(std::chrono::sys_days(day)) == std::chrono::Monday;
    // The first day has no predecessor to compare with: 2019-01-01 is a Tuesday, yet its key
    // differs from the empty string.
    if (i > 0) {
      // Works in both directions: the key must change on a Monday and must not change on any other
      // day, New Year included.
      EXPECT_EQ(monday, key != previous) << format_day(day);
    }
    previous = key;
  }
}

TEST(ParseWeekKey, GivesMondayAndSundayOrNothing) {
  // The first row by hand: 2026-01-04 is a Sunday and always lies in week 1, so that week starts
  // on Monday 2025-12-29; 52 weeks later is 2026-12-28, the Monday of week 53. The number parts
  // may carry a plus sign, and the week may lack or repeat leading zeros, but nothing may stand
  // before or after the key.
  struct Case {
    const char* text;
    const char* monday;  // nullptr: no range
    const char* sunday;
  } cases[] = {
      {"2026-W53", "2026-12-28", "2027-01-03"},
      {"2026-W01", "2025-12-29", "2026-01-04"},
      {"2020-W53", "2020-12-28", "2021-01-03"},
      {"2025-W01", "2024-12-30", "2025-01-05"},
      {"2026-W5", "2026-01-26", "2026-02-01"},
      {"2026-W05", "2026-01-26", "2026-02-01"},
      {"2026-W005", "2026-01-26", "2026-02-01"},
      {"+2026-W+05", "2026-01-26", "2026-02-01"},
      {"2025-W53", nullptr, nullptr},  // 2025 has 52 weeks
      {"2026-W00", nullptr, nullptr},
      {"2026-W54", nullptr, nullptr},
      {"2026W05", nullptr, nullptr},
      {"2026-w05", nullptr, nullptr},
      {"-W05", nullptr, nullptr},
      {"2026-W", nullptr, nullptr},
      {"+-W05", nullptr, nullptr},
      {"2026-W+", nullptr, nullptr},
      {" 2026-W05", nullptr, nullptr},
      {"2026-W05 ", nullptr, nullptr},
      {"2026-W05x", nullptr, nullptr},
      {"2026-W-5", nullptr, nullptr},
      {"2026-W05-W06", nullptr, nullptr},
      {"--2026-W05", nullptr, nullptr},
      {"2147483648-W01", nullptr, nullptr},    // beyond int32
      {"2026-W4294967296", nullptr, nullptr},  // beyond uint32
      {"2026-W4294967295", nullptr, nullptr},
      {"99999-W01", nullptr, nullptr},  // outside the calendar
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto range = parse_week_key(c.text);
    // Rows without dates end here, before the null pointers could be compared as text.
    if (!c.monday) {
      EXPECT_FALSE(range) << c.text;
      continue;
    }
    ASSERT_TRUE(range) << c.text;
    EXPECT_EQ(format_day(range->monday), c.monday) << c.text;
    EXPECT_EQ(format_day(range->sunday), c.sunday) << c.text;
  }
}

TEST(AnalysisPeriodText, RoundTripsExactlyTheFourTexts) {
  for (auto p : {AnalysisPeriod::Today, AnalysisPeriod::Yesterday, AnalysisPeriod::Week,
                 AnalysisPeriod::LastWeek})
    EXPECT_EQ(period_from_text(period_text(p)), p);
  // Near misses in letter case or punctuation give no period instead of a default one.
  for (const char* bad : {"Today", "lastWeek", "last-week", "month", ""})
    EXPECT_EQ(period_from_text(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace kv
