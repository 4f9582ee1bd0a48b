// Whether the web view's GL would run in software, from the render nodes a
// folder holds and whether this process may open them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/web_painting.hpp"

namespace kv::shell {
namespace {

namespace fs = std::filesystem;

struct DriFolder {
  fs::path path = fs::temp_directory_path() / ("kv-dri-" + std::to_string(::getpid()));
  DriFolder() { fs::create_directories(path); }
  ~DriFolder() { fs::remove_all(path); }
  void add(const std::string& name, fs::perms perms) {
    std::ofstream(path / name).put('x');
    fs::permissions(path / name, perms);
  }
};

TEST(GlRunsInSoftware, OnlyAnOpenableRenderNodeMeansAGraphicsCard) {
  EXPECT_TRUE(gl_runs_in_software("/nonexistent/dri"));
  DriFolder dri;
  EXPECT_TRUE(gl_runs_in_software(dri.path.string()));
  dri.add("card0", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(gl_runs_in_software(dri.path.string())) << "a display node alone gives WebKit no GL";
  if (::geteuid() != 0) {
    // Root opens any file, so only another user sees a locked node as out of reach.
    dri.add("renderD128", fs::perms::none);
    EXPECT_TRUE(gl_runs_in_software(dri.path.string()));
  }
  dri.add("renderD129", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(gl_runs_in_software(dri.path.string()));
}

TEST(ChooseWebPainting, KeepsAChoiceAlreadyMadeInTheEnvironment) {
  ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0", 1);
  choose_web_painting();
  EXPECT_STREQ(::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0");
  ::unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
}

}  // namespace
}  // namespace kv::shell
