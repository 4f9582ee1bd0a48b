#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/formats/zip_error.hpp"
#include "src/formats/zip_reader.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// The reader's failures come in two kinds, which the backup commands word
// differently: the file could not be read, or it is no archive.
TEST(ZipReaderErrors, AnUnreadableFileIsIoAndAnythingButAnArchiveIsArchive) {
  test::TempDir dir;
  auto kind_of = [](const std::filesystem::path& path) {
    try {
      ZipReader reader(path.string());
    } catch (const ZipError& e) {
      return std::string(e.kind() == ZipError::Kind::Io ? "io: " : "archive: ") + e.what();
    }
    return std::string("opened");
  };
  EXPECT_EQ(kind_of(dir.path() / "absent.zip"), "io: No such file or directory");
  EXPECT_EQ(kind_of(dir.path()), "io: Is a directory");
  std::ofstream(dir.path() / "words.zip") << "only words, no archive";
  EXPECT_EQ(kind_of(dir.path() / "words.zip"), "archive: Not a zip archive");
}

}  // namespace
}  // namespace kv
