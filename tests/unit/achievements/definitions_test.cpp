/*
 * Pins the achievement table and the rules attached to it. One test compares every entry of
 * kAchievements, in order, with a written-out copy of ids, icons, kinds and categories. The rule
 * tests build statistics with a single field set, look up an entry with find_achievement, and call
 * its reached and progress on those statistics. The last test covers the lookup itself, on which
 * the rule cases depend. A change to the order, an id or a threshold in the table therefore has to
 * be repeated here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "src/achievements/definitions.hpp"

namespace kv {
namespace {

TEST(AchievementTable, IdsIconsKindsAndCategoriesInOrder) {
  // Kind and category are held as text, so the test also fixes the names that kind_name and
  // category_name return for each entry.
  struct Row {
    const char* id;
    const char* icon;
    const char* kind;
    const char* category;
  };
  const Row expected[] = {
      {"first_task", "\xF0\x9F\x9A\x80", "count", "start"},
      {"ten_tasks", "\xE2\x9C\xA8", "count", "start"},
      {"one_hour", "\xF0\x9F\x95\x90", "hours", "start"},
      {"first_critical", "\xF0\x9F\x8E\xAF", "binary", "start"},
      {"first_live", "\xF0\x9F\x9B\xAB", "binary", "start"},
      {"first_review", "\xF0\x9F\x94\x8D", "binary", "start"},
      {"streak_3", "\xF0\x9F\x8C\xB1", "days", "start"},
      {"fifty_tasks", "\xF0\x9F\x93\x9A", "count", "milestone"},
      {"hundred_tasks", "\xF0\x9F\x92\xAF", "count", "milestone"},
      {"ten_hours", "\xF0\x9F\x95\x99", "hours", "milestone"},
      {"fifty_hours", "\xE2\x8F\xB3", "hours", "milestone"},
      {"hundred_hours", "\xF0\x9F\x95\xB0\xEF\xB8\x8F", "hours", "milestone"},
      {"ten_reviews", "\xF0\x9F\xA4\x96", "reviews", "milestone"},
      {"fifty_reviews", "\xF0\x9F\x93\x88", "reviews", "milestone"},
      {"fifty_important", "\xF0\x9F\x8C\x9F", "count", "milestone"},
      {"five_live", "\xF0\x9F\x9A\x80", "count", "milestone"},
      {"first_core", "\xE2\xAD\x90", "binary", "milestone"},
      {"streak_5", "\xF0\x9F\x94\xA5", "days", "habit"},
      {"day_480", "\xE2\x9A\xA1", "score", "habit"},
      {"day_576", "\xF0\x9F\x8C\x8A", "score", "habit"},
      {"day_720", "\xE2\x98\x80\xEF\xB8\x8F", "score", "habit"},
      {"day_960", "\xF0\x9F\x8F\x83", "score", "habit"},
      {"five_hundred_tasks", "\xF0\x9F\x8F\x85", "count", "depth"},
      {"thousand_tasks", "\xF0\x9F\x91\x91", "count", "depth"},
      {"five_hundred_hours", "\xF0\x9F\x97\xBB", "hours", "depth"},
      {"thousand_hours", "\xF0\x9F\x8F\x94\xEF\xB8\x8F", "hours", "depth"},
      {"hundred_reviews", "\xF0\x9F\xA7\xA0", "reviews", "depth"},
  };
  // This has to be an ASSERT: the loop runs to the size of kAchievements and indexes expected with
  // the same i, so a longer table would read past the end of expected.
  ASSERT_EQ(std::size(expected), kAchievements.size());
  for (size_t i = 0; i < kAchievements.size(); ++i) {
    const auto& def = kAchievements[i];
    // The position is printed here because the id is the value in doubt; the checks below can name
    // the entry by its id.
    EXPECT_EQ(def.id, expected[i].id) << i;
    EXPECT_EQ(def.icon, expected[i].icon) << def.id;
    // STREQ compares the characters. A plain EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(kind_name(def.kind), expected[i].kind) << def.id;
    EXPECT_STREQ(category_name(def.category), expected[i].category) << def.id;
  }
}

// The statistics with one field changed.
AchievementStats with(void (*set)(AchievementStats&)) {
  // The parameter is a plain function pointer, so the lambdas passed in cannot capture anything
  // and write their value as a literal.
  AchievementStats s;
  set(s);
  return s;
}

// One rule checked against one set of statistics. The same statistics may appear in several cases:
// 90 minutes reach one_hour but count as just 1.5 of the 10 for ten_hours.
struct RuleCase {
  const char* label;
  AchievementStats stats;
  const char* id;
  bool reached;
  // Binary achievements also leave this empty. Their cases are finished before the field is read,
  // so for them it does not stand for NaN.
  std::optional<AchievementProgress> progress;  // absent: expect a NaN current
};

// The cases sit on or next to the thresholds: 9 done tasks miss ten_tasks and 10 reach it. Hour
// rules take minutes and divide by 60, so 59.5 minutes give a progress of about 0.99 of 1 and are
// not rounded up. Progress is not capped at the target either: 1500 done tasks report 1500 of
// 1000.
TEST(AchievementRules, ThresholdsAndProgress) {
  const RuleCase cases[] = {
      {"done 9", with([](auto& s) { s.done = 9; }), "ten_tasks", false, {{9, 10}}},
      {"done 10", with([](auto& s) { s.done = 10; }), "ten_tasks", true, {{10, 10}}},
      {"done 0", AchievementStats{}, "first_task", false, {{0, 1}}},
      {"done 1500", with([](auto& s) { s.done = 1500; }), "thousand_tasks", true, {{1500, 1000}}},
      {"done 1500", with([](auto& s) { s.done = 1500; }), "five_hundred_tasks", true,
       {{1500, 500}}},
      {"59.5 min", with([](auto& s) { s.total_minutes = 59.5; }), "one_hour", false,
       {{59.5 / 60, 1}}},
      {"60 min", with([](auto& s) { s.total_minutes = 60; }), "one_hour", true, {{1, 1}}},
      {"90 min", with([](auto& s) { s.total_minutes = 90; }), "one_hour", true, {{1.5, 1}}},
      {"90 min", with([](auto& s) { s.total_minutes = 90; }), "ten_hours", false, {{1.5, 10}}},
      {"NaN min", with([](auto& s) { s.total_minutes = std::nan(""); }), "one_hour", false,
       std::nullopt},
      {"59999 min", with([](auto& s) { s.total_minutes = 59999; }), "thousand_hours", false,
       {{59999.0 / 60, 1000}}},
      {"best 480", with([](auto& s) { s.best_day = 480; }), "day_480", true, {{480, 480}}},
      {"best 480", with([](auto& s) { s.best_day = 480; }), "day_576", false, {{480, 576}}},
      {"best 960", with([](auto& s) { s.best_day = 960; }), "day_960", true, {{960, 960}}},
      {"streak 2", with([](auto& s) { s.streak = 2; }), "streak_3", false, {{2, 3}}},
      {"streak 5", with([](auto& s) { s.streak = 5; }), "streak_5", true, {{5, 5}}},
      {"reports 10", with([](auto& s) { s.reports = 10; }), "ten_reviews", true, {{10, 10}}},
      {"reports 99", with([](auto& s) { s.reports = 99; }), "hundred_reviews", false,
       {{99, 100}}},
      {"important 50", with([](auto& s) { s.important_or_critical = 50; }), "fifty_important",
       true, {{50, 50}}},
      {"live 4", with([](auto& s) { s.live_projects = 4; }), "five_live", false, {{4, 5}}},
      {"critical 1", with([](auto& s) { s.critical = 1; }), "first_critical", true, std::nullopt},
      {"critical 0", AchievementStats{}, "first_critical", false, std::nullopt},
      {"live 1", with([](auto& s) { s.live_projects = 1; }), "first_live", true, std::nullopt},
      {"reports 1", with([](auto& s) { s.reports = 1; }), "first_review", true, std::nullopt},
      {"core 1", with([](auto& s) { s.core_projects = 1; }), "first_core", true, std::nullopt},
      {"core 0", AchievementStats{}, "first_core", false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Labels repeat, as with "done 1500", so the id is added to tell the cases apart in a failure
    // message.
    SCOPED_TRACE(std::string(c.label) + " / " + c.id);
    const AchievementDef* def = find_achievement(c.id);
    // A mistyped id in a case would give a null pointer, which the next line dereferences, so the
    // test stops here.
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->reached(c.stats), c.reached);
    auto progress = def->progress(c.stats);
    // A binary achievement is reached or not and has no progress in between, so the optional must
    // be empty whether or not the rule is met.
    if (def->kind == AchievementKind::Binary) {
      EXPECT_FALSE(progress);
      continue;
    }
    ASSERT_TRUE(progress);
    if (c.progress) {
      EXPECT_DOUBLE_EQ(progress->current, c.progress->current);
      EXPECT_DOUBLE_EQ(progress->target, c.progress->target);
    } else {
      // NaN is unequal to everything, itself included, so it cannot be compared with an expected
      // figure. The "NaN min" case shows that unknown minutes do not reach one_hour and that the
      // NaN is passed on as the current value.
      EXPECT_TRUE(std::isnan(progress->current));
    }
  }
}

TEST(AchievementRules, OnlyTheMatchingStatisticMovesEachRule) {
  // Fresh statistics reach nothing; one done task reaches first_task alone.
  AchievementStats zero;
  for (const auto& def : kAchievements) EXPECT_FALSE(def.reached(zero)) << def.id;
  // Counting by id shows both kinds of mistake: a second rule that reacts to done adds a key, and
  // an id listed twice in the table gives a count of 2.
  std::map<std::string, int> reached_by_done_1;
  AchievementStats one_done;
  one_done.done = 1;
  for (const auto& def : kAchievements)
    if (def.reached(one_done)) reached_by_done_1[std::string(def.id)]++;
  EXPECT_EQ(reached_by_done_1, (std::map<std::string, int>{{"first_task", 1}}));
}

TEST(AchievementLookup, ExactIdOnly) {
  ASSERT_NE(find_achievement("five_live"), nullptr);
  // These two entries share one icon, so an icon does not identify an achievement; the id does.
  EXPECT_EQ(find_achievement("five_live")->icon, find_achievement("first_task")->icon);
  // Neither case nor surrounding blanks are adjusted before the comparison, and an empty id is
  // simply unknown.
  for (const char* bad : {"First_task", "FIRST_TASK", "", "first_task ", "unknown"})
    EXPECT_EQ(find_achievement(bad), nullptr) << bad;
}

}  // namespace
}  // namespace kv
