// The one test every stored review log path passes before a file is touched.
#include <gtest/gtest.h>

#include "src/commands/backup/safe_log_path.hpp"

namespace kv {
namespace {

TEST(SafeLogPath, AcceptsRelativePathsUnderLogsUnchanged) {
  // Accepted text comes back byte for byte: doubled separators, "." segments and mixed slashes
  // pass through as they are, and tidying them is left to resolve_log_path.
  for (const char* ok : {"logs/p1/2026-01-02.md", "logs\\p1\\2026-01-02.md", "logs", "logs/",
                         "logs//p1//x.md", "logs/./x.md", "logs/p1\\mixed.md", "logs/a.b/c.md"}) {
    EXPECT_EQ(safe_log_path(ok), std::optional<std::string>(ok)) << ok;
  }
}

TEST(SafeLogPath, RefusesEverythingElse) {
  // These are std::string because the last two hold a NUL: with an explicit length the bytes after
  // it survive, while as C strings they would shrink to "logs/a" and "logs", which is accepted.
  const std::string refused[] = {
      "/logs/x.md", "\\logs\\x.md", "C:\\logs", "C:/logs/x.md", "C:logs", "c:logs\\x.md",
      "\\\\server\\share\\logs\\x.md", "\\\\?\\C:\\logs\\x.md", "\\\\.\\device\\logs", "//server/logs",
      "./logs/x.md", ".\\logs\\x.md", "logs/../x.md", "logs\\..\\x.md", "logs/a..b.md", "logs/..",
      "Logs/x.md", "LOGS/x.md", "log/x.md", "logsx/y.md", "x/logs/y.md", "", ".",
      std::string("logs/a\0b.md", 11), std::string("logs\0/../x", 10)};
  for (const std::string& path : refused) EXPECT_FALSE(safe_log_path(path).has_value()) << path;
}

TEST(SafeLogPath, ResolvesBothSeparatorsUnderTheDataFolder) {
  const std::filesystem::path data = "/data/Kelvarion";
  EXPECT_EQ(resolve_log_path(data, "logs/p1/2026-01-02.md"), data / "logs" / "p1" / "2026-01-02.md");
  // Paths compare element by element, so this holds only if the backslashes were split into
  // segments, even on a platform where a backslash is an ordinary name character.
  EXPECT_EQ(resolve_log_path(data, "logs\\p1\\2026-01-02.md"), data / "logs" / "p1" / "2026-01-02.md");
  EXPECT_EQ(resolve_log_path(data, "logs//p1/./x.md"), data / "logs" / "p1" / "x.md");
  EXPECT_EQ(resolve_log_path(data, "logs"), data / "logs");
}

}  // namespace
}  // namespace kv
