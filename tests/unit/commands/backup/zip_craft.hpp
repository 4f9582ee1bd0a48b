#pragma once
// Builds ZIP archives byte by byte, so tests can give any entry any method,
// size, checksum or name, including ones no archiver would write.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

struct CraftEntry {
  std::string name;
  std::uint16_t method = 0;
  std::string payload;            // the entry's data as stored (compressed)
  std::uint32_t crc = 0;
  std::uint64_t size = 0;         // the unpacked size the headers declare
  std::uint16_t flags = 0;
};

std::uint32_t crc_of(std::string_view data);
std::string deflate_raw(std::string_view data);
std::string zstd_compress(std::string_view data);
std::string xz_compress(std::string_view data);

CraftEntry stored_entry(const std::string& name, std::string_view data);
CraftEntry deflated_entry(const std::string& name, std::string_view data);

std::string craft_zip(const std::vector<CraftEntry>& entries);

}  // namespace kv::test
