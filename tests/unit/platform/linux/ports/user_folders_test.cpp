/*
 * Checks where the data, config and cache folders are looked for, given HOME, the three XDG
 * variables and the account's own home. A table covers the order of preference, each row put into
 * the environment before the lookups are made. The second test covers the case where no home can
 * be found at all, in which a lookup throws unless its own XDG variable answers it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/ports/user_folders.hpp"
#include "tests/support/env_guard.hpp"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// The environment of one case. A null pointer means the variable is unset, which differs from "",
// set but empty.
struct Env {
  const char* home;
  const char* data;
  const char* config;
  const char* cache;
};

// Sets or unsets all four variables, so nothing from the session running the tests shows through.
void apply(test::EnvGuard& env, const Env& e) {
  auto put = [&](const char* name, const char* value) {
    if (value) env.set(name, value);
    else env.unset(name);
  };
  put("HOME", e.home);
  put("XDG_DATA_HOME", e.data);
  put("XDG_CONFIG_HOME", e.config);
  put("XDG_CACHE_HOME", e.cache);
}

TEST(XdgUserFolders, FollowTheBaseDirectoryRulesWithTheAccountsHomeAsLastResort) {
  struct Case {
    const char* what;
    Env env;
    // The home that the callback passed to XdgUserFolders reports, used when HOME is missing or
    // relative.
    std::optional<fs::path> account;
    const char* data;
    const char* config;
    const char* cache;
  };
  const std::vector<Case> cases = {
      {"XDG variables win",
       {"/h", "/x/data", "/x/config", "/x/cache"},
       "/acct",
       "/x/data",
       "/x/config",
       "/x/cache"},
      {"HOME fills the unset ones",
       {"/h", nullptr, nullptr, nullptr},
       "/acct",
       "/h/.local/share",
       "/h/.config",
       "/h/.cache"},
      {"relative values are ignored",
       {"/h", "data", "", "cache"},
       "/acct",
       "/h/.local/share",
       "/h/.config",
       "/h/.cache"},
      {"no HOME: the account's home",
       {nullptr, nullptr, nullptr, nullptr},
       "/acct",
       "/acct/.local/share",
       "/acct/.config",
       "/acct/.cache"},
      {"a relative HOME counts as none",
       {"h", "/x/data", nullptr, nullptr},
       "/acct",
       "/x/data",
       "/acct/.config",
       "/acct/.cache"},
  };
  for (const Case& c : cases) {
    // A new guard for each case, made before the variables change.
    test::EnvGuard env;
    apply(env, c.env);
    XdgUserFolders folders([&] { return c.account; });
    EXPECT_EQ(folders.data_home(), c.data) << c.what;
    EXPECT_EQ(folders.config_home(), c.config) << c.what;
    EXPECT_EQ(folders.cache_home(), c.cache) << c.what;
  }
}

TEST(XdgUserFolders, WithoutAnyHomeEachLookupFailsWithTheSameText) {
  test::EnvGuard env;
  apply(env, {nullptr, "/x/data", nullptr, nullptr});
  // The callback reports no account home, so with HOME unset too there is nothing left to build a
  // default path on.
  XdgUserFolders folders([] { return std::optional<fs::path>(); });
  // A lookup answered by its own XDG variable needs no home and still succeeds.
  EXPECT_EQ(folders.data_home(), "/x/data");
  // Member pointers let both lookups go through the same check of exception type and text.
  for (auto lookup : {&XdgUserFolders::config_home, &XdgUserFolders::cache_home}) {
    try {
      (folders.*lookup)();
      // Reached only when the lookup returned instead of throwing.
      FAIL() << "a folder was found without a home";
    } catch (const OsError& e) {
      EXPECT_STREQ(e.what(), kNoHomeFolder);
    }
  }
}

}  // namespace
}  // namespace kv::platform
