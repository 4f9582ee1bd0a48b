/*
 * Writes ZIP archives field by field and makes the packed payloads and checksums that go into
 * them. An entry comes from stored_entry or deflated_entry, or is filled in by hand, and craft_zip
 * copies its fields into the headers without comparing them with the payload. The numbers in the
 * headers all pass through put16 and put32, which fix the byte order whatever the host. The
 * compressors throw std::runtime_error when their library reports a failure.
 */
#include "tests/unit/commands/backup/zip_craft.hpp"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace kv::test {
namespace {

// Low byte first, as ZIP requires: through put32, 0x04034b50 becomes the bytes 50 4B 03 04. Bits
// above the sixteenth are dropped.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string deflate_raw(std::string_view data) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream without the zlib header and trailer, which is
  // the form ZIP method 8 holds.
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // With room for the worst case, a single Z_FINISH call must reach the end of the stream, so any
  // other result is an error.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string zstd_compress(std::string_view data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd");
  out.resize(n);
  return out;
}

std::string xz_compress(std::string_view data) {
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  size_t pos = 0;
  // pos is both the write position and the result: it starts at 0 and ends as the packed length.
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                              reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK)
    throw std::runtime_error("xz");
  out.resize(pos);
  return out;
}

CraftEntry stored_entry(const std::string& name, std::string_view data) {
  return {name, 0, std::string(data), crc_of(data), data.size(), 0};
}

CraftEntry deflated_entry(const std::string& name, std::string_view data) {
  // Checksum and size describe the data before packing; the packed size is taken later from the
  // payload itself.
  return {name, 8, deflate_raw(data), crc_of(data), data.size(), 0};
}

std::string craft_zip(const std::vector<CraftEntry>& entries) {
  std::string out, central;
  for (const CraftEntry& e : entries) {
    // Taken before the header is written, so it points at the entry's signature. A header is 30
    // bytes, so after a first entry with a 1-byte name and a 5-byte payload the second starts at
    // 36.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.crc);
    put32(out, static_cast<std::uint32_t>(e.payload.size()));
    put32(out, static_cast<std::uint32_t>(e.size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += e.payload;

    put32(central, 0x02014b50);
    put16(central, 0x031E);
    put16(central, 20);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, e.crc);
    put32(central, static_cast<std::uint32_t>(e.payload.size()));
    put32(central, static_cast<std::uint32_t>(e.size));
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // The Unix file mode sits in the upper half of the external attributes; the high byte 3 of the
    // "made by" field above tells readers to look for it there.
    put32(central, 0100644u << 16);
    put32(central, offset);
    central += e.name;
  }
  std::uint32_t cd_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count goes in twice, for this disk and for the whole archive.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

}  // namespace kv::test
