/*
 * Checks how Linux locale settings become the language tag of the interface. The first test feeds
 * single locale names to locale_name_to_tag, good and malformed. The second changes environment
 * variables step by step and asks one LocaleUiLanguage after each change, which works because the
 * object looks at the environment on every call rather than once at construction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/ports/ui_language.hpp"
#include "tests/support/env_guard.hpp"

namespace kv::platform {
namespace {

TEST(LocaleUiLanguage, LocaleNamesBecomeLanguageTags) {
  struct Case {
    const char* name;
    const char* tag;
  };
  // Everything from the first dot, colon or at sign on is dropped, so "en_US.UTF-8@euro" gives
  // "en-US". A name with an empty or malformed part falls back to "en" as a whole: "zh_" does not
  // become "zh".
  for (const Case& c : std::vector<Case>{{"zh_CN.UTF-8", "zh-CN"},
                                         {"zh_CN:en_US", "zh-CN"},
                                         {"en_US.UTF-8@euro", "en-US"},
                                         {"de", "de"},
                                         {"C", "en"},
                                         {"POSIX", "en"},
                                         {"C.UTF-8", "en"},
                                         {"", "en"},
                                         {"_CN", "en"},
                                         {"zh_", "en"},
                                         {"zh__CN", "en"},
                                         {"zh CN", "en"}})
    EXPECT_EQ(locale_name_to_tag(c.name), c.tag) << c.name;
}

TEST(LocaleUiLanguage, TheFirstSetVariableDecides) {
  test::EnvGuard env;
  // Cleared first, because a value from the session that runs the tests would decide the answers
  // below.
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.unset(var);
  LocaleUiLanguage language;
  EXPECT_EQ(language.preferred(), "en");
  // The variables are set from the weakest to the strongest, with the earlier ones left in place,
  // so each new answer also shows which one takes precedence.
  env.set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(language.preferred(), "de-DE");
  env.set("LC_MESSAGES", "fr_FR.UTF-8");
  EXPECT_EQ(language.preferred(), "fr-FR");
  env.set("LC_ALL", "");  // set but empty: skipped
  EXPECT_EQ(language.preferred(), "fr-FR");
  env.set("LANGUAGE", "zh_CN:en");
  EXPECT_EQ(language.preferred(), "zh-CN");
}

}  // namespace
}  // namespace kv::platform
