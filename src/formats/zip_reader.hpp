#pragma once
// Reading ZIP archives (the backups): opens the file once, finds entries by their exact
// name and unpacks them whole. Stored and bzip2 entries are unpacked by
// libzip; Deflate, LZMA, XZ, Zstandard and Deflate64 entries by the decoders
// of zip_codecs over the raw data. Every unpacked size is capped: an entry may not unpack
// to more than it declares, nor past the per-entry and per-archive limits.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace kv {

class ZipReader {
 public:
  static constexpr std::uint64_t kMaxEntryBytes = 512ull << 20;
  static constexpr std::uint64_t kMaxTotalBytes = 1ull << 30;

  // ZipError: Io when the file cannot be opened, Archive when it is not a
  // readable archive.
  explicit ZipReader(const std::string& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  struct Entry {
    std::uint64_t index;
    std::string name;
    int method;
    std::uint64_t size;
    std::uint64_t compressed_size;
    std::uint32_t crc;
    std::shared_ptr<zip_file_t> file;  // opened, raw for our own decoders
  };

  // The entry of exactly this name, when it exists and can be opened (not
  // encrypted, a known method, a readable local header); absent otherwise.
  // An entry must not outlive the reader that found it.
  std::optional<Entry> find(std::string_view name);

  // The entry's bytes. Throws ZipError: Archive when a size limit is passed,
  // Io when the data is damaged or fails its checksum.
  std::string read(const Entry& entry);

 private:
  std::string read_with_libzip(const Entry& entry);
  std::string read_raw(const Entry& entry);

  zip_t* archive_ = nullptr;
  std::uint64_t total_read_ = 0;
};

}  // namespace kv
