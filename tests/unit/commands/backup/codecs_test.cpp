// Every compression method an archive may use for its entries: archives
// made by 7-Zip and archives put together byte by byte.
#include <gtest/gtest.h>
#include <lzma.h>

#include <fstream>
#include <random>

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_file.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/formats/zip_reader.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"
#include "tests/unit/commands/backup/zip_craft.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Puts the same backup document and log through many ZIP compression methods and expects identical
// content back. sample() and log_text() make the content, and expect_imports() parses the archive
// and then imports it into the fixture's database and data folder. Archives come from the 7z tool,
// when it is installed, or from payloads compressed here and framed by craft_zip(). The Deflate64
// window test goes straight to ZipReader, because its text is not a JSON document.
class CodecsTest : public test::BackupTest {
 protected:
  // A document big and repetitive enough that every method compresses it,
  // with long runs and matches far back in a 64 KiB window.
  BackupData sample() {
    BackupData data;
    data.exported_at = "t";
    data.projects.push_back({"p", "P", "i", "", 50, "active", 0, 0, 0, "c", "u", {}, {}, {}});
    // Multiplying by 7919 scatters the numbers in the titles, so neighbours differ: i = 1 gives
    // 919 and i = 2 gives 838. Descriptions cycle through lengths 0 to 49.
    for (int i = 0; i < 400; ++i)
      data.tasks.push_back({"t" + std::to_string(i), "p", "任务 " + std::to_string(i * 7919 % 1000),
                            std::string(static_cast<size_t>(i % 50), 'x'), "normal", 1 + i, "pending",
                            "c", "u", std::nullopt});
    // The run of 70000 is longer than a 65536-byte window, and the "end" after it shows whether
    // decoding resumes at the right place.
    data.tasks[7].description = std::string(70000, 'z') + "end";
    data.ai_logs.push_back({"p", "2026-01-01", "logs/p/2026-01-01.md", "c"});
    return data;
  }
  std::string log_text() {
    std::string s;
    // The text repeats after 97 lines, which gives the compressors regular matches.
    for (int i = 0; i < 3000; ++i) s += "Line " + std::to_string(i % 97) + " of the review\n";
    return s;
  }
  // The archive must hold log_text() as the log of project p for 2026-01-01, since that path is
  // checked whatever data says.
  void expect_imports(const fs::path& archive, const BackupData& data) {
    EXPECT_EQ(read_backup_file(archive.string()), data);
    ImportStats stats = import_data(db(), archive.string(), "replace");
    EXPECT_EQ(stats.tasks_created, data.tasks.size());
    EXPECT_EQ(read_file(data_dir_ / "logs/p/2026-01-01.md"), log_text());
    // Removed so that the next archive in a loop has to write the log itself and cannot pass on
    // the previous one's file.
    fs::remove(data_dir_ / "logs/p/2026-01-01.md");
  }
};

TEST_F(CodecsTest, ArchivesMadeBy7Zip) {
  if (!test::have_tool("7z")) GTEST_SKIP() << "7z missing";
  BackupData data = sample();
  fs::path src = root_.path() / "src";
  fs::create_directories(src / "logs/p");
  std::ofstream(src / "data.json", std::ios::binary) << write_backup_json(data);
  std::ofstream(src / "logs/p/2026-01-01.md", std::ios::binary) << log_text();
  for (const char* method : {"Deflate", "Deflate64", "BZip2", "LZMA", "XZ", "Copy"}) {
    fs::path archive = root_.path() / (std::string(method) + ".zip");
    // Running 7z from inside src stores the names as data.json and logs/..., relative to the
    // archive root, which is where the import looks for them.
    ASSERT_EQ(test::run("cd '" + src.string() + "' && 7z a -tzip -mm=" + method + " -mx=9 '" +
                        archive.string() + "' data.json logs >/dev/null"),
              0);
    SCOPED_TRACE(method);
    expect_imports(archive, data);
  }
}

std::string lzma_zip_payload(std::string_view data) {
  // The classic .lzma stream, re-framed the way ZIP stores LZMA.
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_stream strm = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_alone_encoder(&strm, &options), LZMA_OK);
  // The 1024 spare bytes leave room for the header and for data that hardly shrinks, because the
  // single lzma_code call below must finish the stream in one go.
  std::string out(data.size() + 1024, '\0');
  strm.next_in = reinterpret_cast<const uint8_t*>(data.data());
  strm.avail_in = data.size();
  strm.next_out = reinterpret_cast<uint8_t*>(out.data());
  strm.avail_out = out.size();
  EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(strm.total_out);
  lzma_end(&strm);
  // A .lzma stream opens with 5 property bytes and an 8-byte size. ZIP wants two version bytes,
  // the property length (5, little-endian) and the properties, without that size, so bytes 5 to 12
  // are dropped. The explicit length 4 keeps the NUL at the end of the literal.
  return std::string("\x10\x02\x05\x00", 4) + out.substr(0, 5) + out.substr(13);
}

TEST_F(CodecsTest, ArchivesPutTogetherByHand) {
  BackupData data = sample();
  std::string json = write_backup_json(data);
  std::string log = log_text();
  // CRC and size describe the plain text while the payload is already compressed, as ZIP headers
  // require. The LZMA entries pass flag 2, which says that the stream closes with an end marker;
  // lzma_alone_encoder writes one.
  auto entry = [](const std::string& name, std::uint16_t method, std::string payload,
                  std::string_view plain, std::uint16_t flags = 0) {
    return test::CraftEntry{name, method, std::move(payload), test::crc_of(plain), plain.size(), flags};
  };
  const std::vector<std::pair<std::string, std::vector<test::CraftEntry>>> archives = {
      {"stored", {test::stored_entry("data.json", json), test::stored_entry("logs/p/2026-01-01.md", log)}},
      {"zstd", {entry("data.json", 93, test::zstd_compress(json), json),
                entry("logs/p/2026-01-01.md", 93, test::zstd_compress(log), log)}},
      {"xz", {entry("data.json", 95, test::xz_compress(json), json),
              entry("logs/p/2026-01-01.md", 95, test::xz_compress(log), log)}},
      {"lzma", {entry("data.json", 14, lzma_zip_payload(json), json, 2),
                entry("logs/p/2026-01-01.md", 14, lzma_zip_payload(log), log, 2)}},
  };
  for (const auto& [label, entries] : archives) {
    SCOPED_TRACE(label);
    expect_imports(write_file(label + ".zip", test::craft_zip(entries)), data);
  }
}

TEST_F(CodecsTest, NonAsciiEntryNamesAreFound) {
  BackupData data;
  data.exported_at = "t";
  data.projects.push_back({"项目", "P", "i", "", 50, "active", 0, 0, 0, "c", "u", {}, {}, {}});
  // The stored path is just "x", yet the log is expected under logs/项目/2026-01-01.md: the import
  // finds it by project id and date.
  data.ai_logs.push_back({"项目", "2026-01-01", "x", "c"});
  test::CraftEntry log = test::deflated_entry("logs/项目/2026-01-01.md", "日志");
  log.flags = 0x800;  // the name is UTF-8
  fs::path file = write_file("utf8.zip", test::craft_zip(
      {test::deflated_entry("data.json", write_backup_json(data)), log}));
  import_data(db(), file.string(), "replace");
  EXPECT_EQ(read_file(data_dir_ / "logs/项目/2026-01-01.md"), "日志");
}

TEST_F(CodecsTest, Deflate64ReachesFarBackAndCopiesLongRuns) {
  if (!test::have_tool("7z")) GTEST_SKIP() << "7z missing";
  // Matches 50 KiB back (distance codes 30 and 31 exist only in Deflate64)
  // and runs far longer than Deflate's 258 bytes (its length code 285).
  std::mt19937 rng(5);
  // The second copy of a starts 50000 bytes after the first, beyond Deflate's 32768-byte reach but
  // inside Deflate64's 65536. Random letters keep long matches from turning up any nearer, and the
  // fixed seed gives the same text on each run.
  std::string a(40000, '\0'), b(10000, '\0');
  for (char& c : a) c = static_cast<char>('a' + rng() % 26);
  for (char& c : b) c = static_cast<char>('a' + rng() % 26);
  std::string text = a + b + a + std::string(200000, 'q') + b + a;
  fs::path src = root_.path() / "d64";
  fs::create_directories(src);
  std::ofstream(src / "data.json", std::ios::binary) << text;
  fs::path archive = root_.path() / "d64.zip";
  ASSERT_EQ(test::run("cd '" + src.string() + "' && 7z a -tzip -mm=Deflate64 -mx=9 '" +
                      archive.string() + "' data.json >/dev/null"),
            0);
  fs::path listing = root_.path() / "d64.txt";
  test::run("7z l -slt '" + archive.string() + "' > '" + listing.string() + "'");
  // Without this check the test could pass on an entry packed with some other method and prove
  // nothing about Deflate64.
  ASSERT_NE(read_file(listing).find("Method = Deflate64"), std::string::npos);
  ZipReader reader(archive.string());
  auto entry = reader.find("data.json");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->method, 9);
  EXPECT_EQ(reader.read(*entry), text);
}

}  // namespace
}  // namespace kv
