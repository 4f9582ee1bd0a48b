/*
 * Covers links of the kelvarion scheme from both sides: picking them out of the program's
 * arguments, and registering the program as their handler on a Linux desktop. The text functions
 * for the desktop entry and the list of default applications are checked on strings first. The
 * last test then runs the whole registration on real files in a temporary folder. Registration
 * edits a file shared with other programs, so most of those cases check that foreign lines
 * survive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/linux/ports/url_scheme_registrar.hpp"
#include "src/runtime/deep_link.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

TEST(DeepLinkTest, OnlyTheExactTwelveBytePrefixCounts) {
  struct Case {
    const char* arg;
    bool link;
  };
  // The prefix is nine letters plus "://". The bare prefix already counts, "kelvarion:/" is one
  // byte short, and neither another case nor a leading blank is accepted.
  for (const Case& c : std::vector<Case>{{"kelvarion://", true},
                                         {"kelvarion://signin?tt=abc", true},
                                         {"kelvarion:/", false},
                                         {"KELVARION://signin", false},
                                         {"Kelvarion://x", false},
                                         {" kelvarion://x", false},
                                         {"/usr/bin/kelvarion", false},
                                         {"", false}})
    EXPECT_EQ(is_deep_link(c.arg), c.link) << c.arg;
}

TEST(DeepLinkTest, ForwardingHandsOnTheLinksInOrder) {
  std::vector<std::string> seen;
  // The handler outlives this statement and refers to a local vector.
  set_deep_link_handler([&](AppHandle&, const std::string& url) { seen.push_back(url); });
  test::FakeApp app;
  // The program path and "x" are skipped, and "b" comes before "a" because the order of the
  // arguments is kept, not sorted.
  forward_deep_link_args(app, {"/usr/bin/kelvarion", "kelvarion://b", "x", "kelvarion://a"});
  forward_deep_link_args(app, {"/usr/bin/kelvarion"});
  // Removes the handler before the vector it writes to goes out of scope.
  set_deep_link_handler(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"kelvarion://b", "kelvarion://a"}));
}

TEST(DeepLinkTest, DesktopEntryQuotesTheExecutablePath) {
  // A path without special characters stays unquoted. %u is the field code that the desktop
  // replaces with the one link being opened.
  EXPECT_NE(platform::desktop_entry_text("/opt/kv/kelvarion").find("Exec=/opt/kv/kelvarion %u\n"),
            std::string::npos);
  // Space and quote: quoted; the backslash doubles once for quoting and once
  // more for the string value; a percent sign doubles.
  EXPECT_NE(platform::desktop_entry_text("/opt/my apps/k\"v%/kelvarion")
                .find("Exec=\"/opt/my apps/k\\\\\"v%%/kelvarion\" %u\n"),
            std::string::npos);
  // This line declares which scheme the program can open; the list of defaults below then chooses
  // it.
  EXPECT_NE(platform::desktop_entry_text("/x").find("MimeType=x-scheme-handler/kelvarion;\n"),
            std::string::npos);
}

TEST(DeepLinkTest, DefaultHandlerIsSetWithoutTouchingOtherEntries) {
  EXPECT_EQ(platform::with_default_handler(""),
            "[Default Applications]\nx-scheme-handler/kelvarion=kelvarion.desktop\n");
  // The new line goes to the end of its own section, before the blank line, so it does not land
  // under the associations that follow.
  EXPECT_EQ(platform::with_default_handler("[Default Applications]\ntext/html=firefox.desktop\n\n"
                                 "[Added Associations]\nimage/png=eog.desktop\n"),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/kelvarion=kelvarion.desktop\n\n"
            "[Added Associations]\nimage/png=eog.desktop\n");
  // An existing handler for the scheme is replaced in place, so there are never two lines for it.
  EXPECT_EQ(platform::with_default_handler("[Default Applications]\nx-scheme-handler/kelvarion=old.desktop\n"),
            "[Default Applications]\nx-scheme-handler/kelvarion=kelvarion.desktop\n");
  // Without the section, it is added at the end after a blank line.
  EXPECT_EQ(platform::with_default_handler("[Added Associations]\na=b.desktop\n"),
            "[Added Associations]\na=b.desktop\n\n[Default Applications]\n"
            "x-scheme-handler/kelvarion=kelvarion.desktop\n");
}

TEST(DeepLinkTest, RegistrationWritesBothFilesAndKeepsOtherDefaults) {
  test::TempDir dir;
  platform::DesktopEntryPaths paths{dir.path() / "share/applications/kelvarion.desktop",
                      dir.path() / "config/mimeapps.list"};
  // Only the folder of the list is made here. The one for the desktop file does not exist yet, so
  // the registration has to create it.
  std::filesystem::create_directories(paths.mimeapps.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // registration reads it.
  std::ofstream(paths.mimeapps) << "[Default Applications]\ntext/html=web.desktop\n";
  platform::write_desktop_entry(paths, "/opt/kelvarion");
  std::ifstream in(paths.mimeapps);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "[Default Applications]\ntext/html=web.desktop\n"
            "x-scheme-handler/kelvarion=kelvarion.desktop\n");
  EXPECT_TRUE(std::filesystem::exists(paths.desktop_file));
  // No temporary file is left beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(paths.mimeapps.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace kv
