/*
 * Tests how the kelvarion URL scheme is registered on a Linux desktop. Two pure text functions,
 * one for the .desktop file and one for the list of default handlers, are checked on strings
 * first; then write_desktop_entry is run on paths in a temporary folder and the files are read
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/ports/url_scheme_registrar.hpp"
#include "tests/support/test_support.hpp"

namespace kv::platform {
namespace {

// The path needs quoting only if it holds special characters, while %u stays outside the quotes
// because the desktop replaces it with the URL.
TEST(DesktopEntryTest, DesktopEntryQuotesTheExecutablePath) {
  EXPECT_NE(desktop_entry_text("/opt/kv/kelvarion").find("Exec=/opt/kv/kelvarion %u\n"),
            std::string::npos);
  // Space and quote: quoted; the backslash doubles once for quoting and once
  // more for the string value; a percent sign doubles.
  EXPECT_NE(desktop_entry_text("/opt/my apps/k\"v%/kelvarion")
                .find("Exec=\"/opt/my apps/k\\\\\"v%%/kelvarion\" %u\n"),
            std::string::npos);
  EXPECT_NE(desktop_entry_text("/x").find("MimeType=x-scheme-handler/kelvarion;\n"),
            std::string::npos);
}

TEST(DesktopEntryTest, DefaultHandlerIsSetWithoutTouchingOtherEntries) {
  EXPECT_EQ(with_default_handler(""),
            "[Default Applications]\nx-scheme-handler/kelvarion=kelvarion.desktop\n");
  // The new line joins the existing section, ahead of the blank line that separates it from the
  // next one.
  EXPECT_EQ(with_default_handler("[Default Applications]\ntext/html=firefox.desktop\n\n"
                                 "[Added Associations]\nimage/png=eog.desktop\n"),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/kelvarion=kelvarion.desktop\n\n"
            "[Added Associations]\nimage/png=eog.desktop\n");
  // An older handler for the scheme is replaced, not listed twice.
  EXPECT_EQ(with_default_handler("[Default Applications]\nx-scheme-handler/kelvarion=old.desktop\n"),
            "[Default Applications]\nx-scheme-handler/kelvarion=kelvarion.desktop\n");
  // Without the section, it is appended after a blank line.
  EXPECT_EQ(with_default_handler("[Added Associations]\na=b.desktop\n"),
            "[Added Associations]\na=b.desktop\n\n[Default Applications]\n"
            "x-scheme-handler/kelvarion=kelvarion.desktop\n");
}

TEST(DesktopEntryTest, RegistrationWritesBothFilesAndKeepsOtherDefaults) {
  test::TempDir dir;
  DesktopEntryPaths paths{dir.path() / "share/applications/kelvarion.desktop",
                      dir.path() / "config/mimeapps.list"};
  // Only the folder of mimeapps.list is made here; the one for the desktop file doesn't exist yet,
  // so write_desktop_entry has to create it.
  std::filesystem::create_directories(paths.mimeapps.parent_path());
  // The unnamed stream closes at the end of the statement, so the text is on disk before the next
  // call reads it.
  std::ofstream(paths.mimeapps) << "[Default Applications]\ntext/html=web.desktop\n";
  write_desktop_entry(paths, "/opt/kelvarion");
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
}  // namespace kv::platform
