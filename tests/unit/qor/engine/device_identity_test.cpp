/*
 * Checks how a device gets its readable label: read_device_facts takes the host name from the
 * system and the system's name from a file in os-release format, and device_label trims, cuts and
 * joins the two. A missing half is replaced by "Linux", and a fixed text is used when both are
 * blank.
 */
#include "src/qor/engine/device_identity.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/test_support.hpp"

namespace kv::qor {
namespace {

TEST(DeviceLabel, JoinsHostAndSystemWithTheirCutsAndStandIns) {
  const std::string host45(45, 'h');
  const std::string system70(70, 's');
  std::string chinese_host;
  // Each of these characters takes three bytes in UTF-8. The expected 40 * 3 = 120 bytes show that
  // the cut counts characters and never splits one.
  for (int i = 0; i < 45; ++i) chinese_host += "机";
  const struct {
    DeviceFacts facts;
    std::string label;
  } cases[] = {
      {{"ada-laptop", "Debian GNU/Linux 12 (bookworm)"}, "ada-laptop · Debian GNU/Linux 12 (bookworm)"},
      {{"  ada-laptop \n", " Debian "}, "ada-laptop · Debian"},
      {{"ada-laptop", ""}, "ada-laptop · Linux"},
      {{"", "Fedora Linux 40"}, "Linux · Fedora Linux 40"},
      {{" ", "\t"}, "Kelvarion 桌面端"},
      {{host45, system70}, std::string(40, 'h') + " · " + std::string(60, 's')},
      {{chinese_host, "x"}, chinese_host.substr(0, 40 * 3) + " · x"},
  };
  for (const auto& c : cases) EXPECT_EQ(device_label(c.facts), c.label) << c.facts.host_name;
}

TEST(DeviceFacts, ReadTheHostNameAndThePrettyNameOfOsRelease) {
  test::TempDir dir;
  const auto file = dir.path() / "os-release";
  const struct {
    const char* content;
    const char* name;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
      {"PRETTY_NAME=Alpine\n", "Alpine"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
      {"NAME=Nothing\n", ""},
  };
  // Quotes of either kind are removed, escaped quotes are resolved, and a plain NAME does not
  // stand in for PRETTY_NAME.
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.content;
    EXPECT_EQ(read_device_facts(file).os_name, c.name) << c.content;
  }
  EXPECT_EQ(read_device_facts(dir.path() / "missing").os_name, "");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(read_device_facts(file).host_name, host);
}

}  // namespace
}  // namespace kv::qor
