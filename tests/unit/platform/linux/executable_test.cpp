// Where the program lives, as the updater and a restart see it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/executable.hpp"

namespace kv::shell {
namespace {

TEST(RunningExecutable, IsTheFileThisProcessWasStartedFromAndStaysSo) {
  const std::filesystem::path& first = running_executable();
  EXPECT_TRUE(first.is_absolute()) << first;
  EXPECT_EQ(first, std::filesystem::read_symlink("/proc/self/exe"));
  EXPECT_EQ(first.filename(), "linux_backend_tests");
  // Resolved once: the same object, whatever the file system does later.
  EXPECT_EQ(&running_executable(), &first);
}

TEST(RunningExecutable, NamesThisSystemAsTheManifestDoes) {
#if defined(__x86_64__)
  EXPECT_EQ(update_platform(), "linux-x86_64");
#else
  EXPECT_TRUE(update_platform().starts_with("linux-")) << update_platform();
#endif
}

}  // namespace
}  // namespace kv::shell
