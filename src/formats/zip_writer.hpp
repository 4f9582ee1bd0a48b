#pragma once
// Writing ZIP archives (the backups) in memory: every entry Deflate level 6, one
// modification time for the whole archive, UNIX mode 0644, no encryption, no
// comment and no folder entries. libdeflate compresses each entry (several
// times faster than zlib at the same level); libzip lays out the archive
// around the compressed data.
#include <cstdint>
#include <string>
#include <string_view>

#include "src/core/clock.hpp"

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;
struct libdeflate_compressor;

namespace kv {

// MS-DOS date and time of an instant in UTC; instants the form cannot hold
// (before 1980, after 2107) become 1980-01-01 00:00:00.
struct DosTime {
  std::uint16_t time;
  std::uint16_t date;
};
DosTime dos_time_utc(TimePoint t);

class ZipWriter {
 public:
  // Throws ZipError (Archive) when the archive cannot be started.
  explicit ZipWriter(DosTime modified);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Compresses and adds an entry. Throws ZipError (Archive).
  void add(const std::string& name, std::string_view bytes);

  // The whole archive. Throws ZipError (Archive).
  std::string finish();

 private:
  DosTime modified_;
  zip_source_t* buffer_ = nullptr;
  zip_t* archive_ = nullptr;
  libdeflate_compressor* compressor_ = nullptr;
};

}  // namespace kv
