// Which backups a run deletes after its upload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/qor/webdav/retention.hpp"

namespace kv::qor {
namespace {

using Names = std::vector<std::string>;

// Names for the days given, newest first as the listing gives them.
Names days(std::initializer_list<int> newest_first) {
  Names names;
  for (int day : newest_first) {
    char name[64];
    std::snprintf(name, sizeof name, "Kelvarion-backup-202401%02d-080000.zip.enc", day);
    names.push_back(name);
  }
  return names;
}

TEST(Retention, KeepsTheTenNewestAndNeverTheUploadedFile) {
  struct Case {
    const char* name;
    Names listing;
    std::string uploaded;
    Names deleted;
  };
  const Case cases[] = {
      {"empty folder", {}, days({1})[0], {}},
      {"ten", days({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}), days({10})[0], {}},
      {"twelve, the new one first", days({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}), days({12})[0],
       days({2, 1})},
      // A clock set back: the new file sorts below ten older ones.
      {"the new one sorts last", days({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 1}), days({1})[0],
       {}},
      {"the new one in the surplus", days({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 2, 1}),
       days({2})[0], days({1})},
      // Two runs in one second wrote the same name twice.
      {"duplicates", days({12, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}), days({12})[0], days({3})},
  };
  for (const Case& c : cases) EXPECT_EQ(backups_to_delete(c.listing, c.uploaded), c.deleted) << c.name;
  EXPECT_EQ(backups_to_delete(days({3, 2, 1}), days({3})[0], 1), days({2, 1}));
}

}  // namespace
}  // namespace kv::qor
