/*
 * Pins down what normalize_ai_personalization returns or refuses, without touching a database. A
 * test fills an AiPersonalizationData in the order enabled, role, goals, tone, focus, temperature,
 * then compares the field that comes back or, through error_of, the text of the
 * AiPersonalizationError thrown. Overlong roles or goals, too many goals and a temperature out of
 * range are errors, while an unknown tone is replaced and an unknown focus key is dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "src/commands/personalization/personalization_error.hpp"
#include "src/commands/personalization/personalization_rules.hpp"

namespace kv {
namespace {

// n counts copies, not bytes: a three-byte character repeated 60 times is 180 bytes long but 60
// characters.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Starts from a record that passes the rules, so an error can come only from what change did.
// Being a plain function pointer, change takes only lambdas that capture nothing.
AiPersonalizationData with(void (*change)(AiPersonalizationData&)) {
  AiPersonalizationData d{true, "dev", "", "direct", "", 0.7};
  change(d);
  return d;
}

// Gives an empty text when nothing is thrown, so a missing error shows up as a failed comparison.
// An exception of another type passes through and fails the test.
std::string error_of(const AiPersonalizationData& d) {
  try {
    normalize_ai_personalization(d);
  } catch (const AiPersonalizationError& e) {
    return e.text();
  }
  return "";
}

TEST(AiPersonalizationRules, RoleIsTrimmedAndLimitedInCharacters) {
  struct Case {
    std::string role;
    std::string stored;  // empty with an error
    const char* error;
  };
  // Trimming comes before counting: two spaces, 60 letters and two more spaces are 64 characters,
  // yet they pass. The ideographic space U+3000 is trimmed too.
  const Case cases[] = {
      {repeat("r", 60), repeat("r", 60), ""},
      {repeat("r", 61), "", "ai_personalization.role_too_long"},
      {repeat("角", 60), repeat("角", 60), ""},  // 180 bytes, 60 characters
      {repeat("角", 61), "", "ai_personalization.role_too_long"},
      {" \u3000 developer\t\n", "developer", ""},
      {"  " + repeat("r", 60) + "  ", repeat("r", 60), ""},
  };
  for (const Case& c : cases) {
    AiPersonalizationData d{false, c.role, "", "direct", "", 0.7};  // checked when off too
    // An empty error text marks a case that must succeed.
    if (*c.error) {
      EXPECT_EQ(error_of(d), c.error) << c.role;
    } else {
      EXPECT_EQ(normalize_ai_personalization(d).role, c.stored) << c.role;
    }
  }
}

TEST(AiPersonalizationRules, GoalsAreTrimmedLinesWithoutRepeats) {
  struct Case {
    std::string goals;
    std::string stored;
    const char* error;
  };
  // The first case splits into "a\r", "b", "", "  a  " and "c"; trimming removes the \r and the
  // spaces, the blank line is dropped and the second "a" is a repeat, which leaves a, b, c in the
  // order they first appeared. The limit of three goals applies to that result, the limit of 60
  // characters to a single line.
  const Case cases[] = {
      {"a\r\nb\n\n  a  \nc", "a\nb\nc", ""},
      {"a\nb\nc\nd", "", "ai_personalization.too_many_goals"},
      {"a\nb\n b \nc", "a\nb\nc", ""},  // four lines, three goals
      {"A\na", "A\na", ""},              // repeats are byte for byte, case counts
      {"", "", ""},
      {"\n \n\u3000\n", "", ""},
      {"last line\r", "last line", ""},
      {repeat("g", 60), repeat("g", 60), ""},
      {repeat("目", 60) + "\n" + repeat("标", 60), repeat("目", 60) + "\n" + repeat("标", 60), ""},
      // An over-long line is reported even when there are also too many goals.
      {"a\nb\nc\nd\n" + repeat("g", 61), "", "ai_personalization.goal_too_long"},
      {repeat("g", 61) + "\na\nb\nc\nd", "", "ai_personalization.goal_too_long"},
  };
  for (const Case& c : cases) {
    AiPersonalizationData d{true, "", c.goals, "direct", "", 0.7};
    if (*c.error) {
      EXPECT_EQ(error_of(d), c.error) << c.goals;
    } else {
      EXPECT_EQ(normalize_ai_personalization(d).goals, c.stored) << c.goals;
    }
  }
}

TEST(AiPersonalizationRules, ToneFallsBackAndFocusKeepsKnownKeysOnce) {
  struct ToneCase {
    const char* given;
    const char* stored;
  };
  // Tone is matched exactly, with no trimming or case folding, and anything unknown becomes
  // "encouraging" rather than an error.
  for (const ToneCase& c : {ToneCase{"direct", "direct"}, ToneCase{"concise", "concise"},
                            ToneCase{"encouraging", "encouraging"}, ToneCase{"Direct", "encouraging"},
                            ToneCase{" direct", "encouraging"}, ToneCase{"", "encouraging"},
                            ToneCase{"harsh", "encouraging"}}) {
    AiPersonalizationData d{true, "", "", c.given, "", 0.7};
    EXPECT_EQ(normalize_ai_personalization(d).tone, c.stored) << c.given;
  }

  struct FocusCase {
    const char* given;
    const char* stored;
  };
  // Focus keys, unlike the tone, are trimmed before matching. In the first case the second
  // "learning" is a repeat, "speed" is unknown, one entry is blank and "Balance" has the wrong
  // case, so "learning,quality" remains, in the order given.
  for (const FocusCase& c :
       {FocusCase{"learning, quality,learning,speed,,Balance", "learning,quality"},
        FocusCase{"efficiency,quality,learning,balance", "efficiency,quality,learning,balance"},
        FocusCase{"balance , efficiency", "balance,efficiency"}, FocusCase{"", ""},
        FocusCase{",,,", ""}}) {
    AiPersonalizationData d{true, "", "", "direct", c.given, 0.7};
    EXPECT_EQ(normalize_ai_personalization(d).focus, c.stored) << c.given;
  }
}

TEST(AiPersonalizationRules, TemperatureStaysWithinZeroToTwoUnchanged) {
  // Both bounds are allowed, and the exact comparison would catch any rounding or clamping.
  for (double ok : {0.0, 2.0, 1.0, 0.7, 1.23456789}) {
    AiPersonalizationData d{true, "", "", "direct", "", ok};
    EXPECT_EQ(normalize_ai_personalization(d).temperature, ok);
  }
  // NaN compares false with both bounds, so a check that looks just for values below 0 or above 2
  // would let it through. The records are switched off, which must not skip the check.
  for (double bad : {2.01, -0.1, std::numeric_limits<double>::infinity(), std::nan("")}) {
    AiPersonalizationData d{false, "", "", "direct", "", bad};
    EXPECT_EQ(error_of(d), "ai_personalization.temperature_out_of_range") << bad;
  }
}

TEST(AiPersonalizationRules, TheFirstBrokenRuleIsReported) {
  // All three rules are broken here and the role wins; with a good role, the goals are reported
  // ahead of the temperature.
  EXPECT_EQ(error_of(with([](AiPersonalizationData& d) {
              d.role = repeat("r", 61);
              d.goals = "a\nb\nc\nd";
              d.temperature = 5;
            })),
            "ai_personalization.role_too_long");
  EXPECT_EQ(error_of(with([](AiPersonalizationData& d) {
              d.goals = "a\nb\nc\nd";
              d.temperature = 5;
            })),
            "ai_personalization.too_many_goals");
  // Nothing else is changed on the way.
  AiPersonalizationData kept = with([](AiPersonalizationData& d) { d.enabled = false; });
  EXPECT_EQ(normalize_ai_personalization(kept), kept);
}

}  // namespace
}  // namespace kv
