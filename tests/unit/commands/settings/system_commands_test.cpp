/*
 * Checks two system commands through the routed call: how the locale is derived from the
 * environment, and which links open_url hands to the application. Both tests run over tables of
 * inputs; the link test compares the recorded openings with the accepted list, so a refusal that
 * still opened something would show up.
 */
#include <gtest/gtest.h>

#include "tests/unit/commands/settings/settings_fixture.hpp"

namespace kv {
namespace {

using SystemCommandsTest = test::SettingsFixture;

TEST_F(SystemCommandsTest, SystemLocaleFollowsTheLocaleVariablesInOrder) {
  struct Case {
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* expect;
  } cases[] = {
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh-CN"},
      {"zh_TW:en", "en_US.UTF-8", nullptr, "de_DE", "zh-TW"},
      {"", "", "de_DE.UTF-8@euro", "zh_CN.UTF-8", "de-DE"},
      {nullptr, "C", nullptr, "zh_CN.UTF-8", "en"},
      {nullptr, nullptr, nullptr, "C.UTF-8", "en"},
      {nullptr, nullptr, "POSIX", nullptr, "en"},
      {nullptr, nullptr, nullptr, nullptr, "en"},
      {nullptr, nullptr, nullptr, "en_US", "en-US"},
      {nullptr, nullptr, nullptr, "ja", "ja"},
      {nullptr, nullptr, nullptr, "sr_RS@latin", "sr-RS"},
      {nullptr, nullptr, nullptr, "/etc/passwd", "en"},
  };
  for (const auto& c : cases) {
    test::EnvGuard locale;
    // A null entry unsets the variable while "" sets it empty, and the cases need both: with
    // LANGUAGE and LC_ALL empty, LC_MESSAGES de_DE.UTF-8@euro gives de-DE. LC_ALL set to C does
    // count as a choice, so the answer is en although LANG says zh_CN.
    auto set = [&](const char* name, const char* value) {
      if (value)
        locale.set(name, value);
      else
        locale.unset(name);
    };
    set("LANGUAGE", c.language);
    set("LC_ALL", c.lc_all);
    set("LC_MESSAGES", c.lc_messages);
    set("LANG", c.lang);
    EXPECT_EQ(ok("get_system_locale"), c.expect) << (c.lang ? c.lang : "(no LANG)");
  }
}

TEST_F(SystemCommandsTest, OpenUrlPassesOnlyWebMailAndPhoneLinks) {
  const std::vector<std::string> allowed = {"https://kelvarion.example/", "http://127.0.0.1:8080/x?y=1",
                                            "mailto:me@example.com", "tel:+861234567"};
  for (const auto& url : allowed) EXPECT_EQ(ok("open_url", {{"url", url}}), nullptr) << url;
  EXPECT_EQ(app.opened_urls, allowed);

  const std::vector<std::string> refused = {
      "file:///etc/passwd", "javascript:alert(1)", "kelvarion://signin?tt=x", "/usr/bin/xterm",
      "", " https://example.com", "https://example.com\n--help", "httpsx://a", "https:", "https://",
      "smb://host/share", "mailto", "data:text/html,<b>x</b>", "-e https://x",
      // The shell's launcher never took these either: one rule, one text.
      "HTTPS://Kelvarion.example", "Tel:+861234567"};
  for (const auto& url : refused)
    EXPECT_EQ(error("open_url", {{"url", url}}), "只能打开 http、https、mailto 或 tel 链接") << url;
  // The refused links must add no opening: the count stays at the four accepted ones.
  EXPECT_EQ(app.opened_urls.size(), allowed.size());
  // A null url must give an error that names the argument, which the refusal text above does not.
  EXPECT_NE(error("open_url", {{"url", nullptr}}).find("url"), std::string::npos);
}

}  // namespace
}  // namespace kv
