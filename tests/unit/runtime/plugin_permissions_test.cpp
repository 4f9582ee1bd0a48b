/*
 * Checks the rules that decide whether a window may call a plugin command: the glob patterns, the
 * grants and denials in a PermissionRecord, and the test for plugin command names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/runtime/plugin_permissions.hpp"

namespace kv {
namespace {

TEST(PluginPermissionsTest, GlobPatterns) {
  // A star also matches nothing at all, but the pattern must cover the whole text: "aXXbYY" lacks
  // the final c and "mainx" has a letter too many.
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(glob_match("a*b*c", "aXXbYY"));
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "mainx"));
}

// A denial wins over a grant; a grant counts only for its windows, and a
// local-only grant only for content the app serves itself.
TEST(PluginPermissionsTest, DenialsWindowsAndContentDecide) {
  PermissionRecord record;
  // The leading true makes a grant local-only: version is refused to remote content, while name,
  // with false, is allowed to it in "mark" through "ma*".
  record.allowed["plugin:app|version"] = {Grant{true, {"main"}, {}}};
  record.allowed["plugin:app|name"] = {Grant{false, {"ma*"}, {}}};
  record.allowed["plugin:window|close"] = {Grant{true, {"*"}, {}}};
  // Denied for "main" alone, so the "*" grant still holds for "other".
  record.denied["plugin:window|close"] = {Grant{true, {"main"}, {}}};
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{{"plugin:app|version", "main", true, true},
                                         {"plugin:app|version", "main", false, false},
                                         {"plugin:app|version", "other", true, false},
                                         {"plugin:app|name", "mark", false, true},
                                         {"plugin:window|close", "main", true, false},
                                         {"plugin:window|close", "other", true, true},
                                         {"plugin:app|bundle_type", "main", true, false}})
    EXPECT_EQ(permission_allows(record, c.command, c.window, c.local), c.allowed)
        << c.command << " on " << c.window;
  EXPECT_TRUE(is_plugin_command("plugin:app|version"));
  EXPECT_FALSE(is_plugin_command("Plugin:app|version"));
  EXPECT_FALSE(is_plugin_command("list_tasks"));
}

}  // namespace
}  // namespace kv
