/*
 * Builds a ZIP archive in memory, compressing each entry before libzip sees it. add packs the
 * bytes into a Precompressed record and wraps it in a callback source that presents itself as a
 * finished Deflate stream. libzip pulls from these sources when finish closes the archive, so the
 * packed data of all entries stays in memory until then. finish reads the result back from the
 * buffer source, which the constructor keeps alive with a reference of its own. Call finish once,
 * after the last add: it closes the archive and leaves archive_ null.
 */
#include "src/formats/zip_writer.hpp"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "src/formats/zip_error.hpp"

namespace kv {
namespace {

// For UNIX entries the upper 16 bits of the attributes hold the file mode: octal 0100644 is
// 0x81A4, giving 0x81A40000.
constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;

std::string error_text(zip_error_t* error) {
  // The text is copied first because it may belong to the error that the next call clears.
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// An entry's data already compressed: libzip copies it into the archive as
// it is, with the sizes and checksum given here.
struct Precompressed {
  std::string data;
  // Size and crc describe the bytes before compression; the packed length is data.size().
  std::uint64_t size;
  std::uint32_t crc;
  size_t pos = 0;
  zip_error_t error;
};

zip_int64_t precompressed_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* p = static_cast<Precompressed*>(user);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: p->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
      // Once everything is handed out n is 0, which libzip takes as the end of the data.
      size_t n = std::min<size_t>(len, p->data.size() - p->pos);
      std::memcpy(data, p->data.data() + p->pos, n);
      p->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &p->error);
      if (!st) return -1;
      zip_stat_init(st);
      // The reported method equals the one add sets on the entry, so libzip copies the bytes
      // instead of compressing them again.
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                  ZIP_STAT_ENCRYPTION_METHOD;
      st->size = p->size;
      st->comp_size = p->data.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->crc = p->crc;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&p->error, data, len);
    case ZIP_SOURCE_FREE:
      // This is where a record's life ends once a source exists for it; nothing else may delete it
      // after that.
      zip_error_fini(&p->error);
      delete p;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

DosTime dos_time_utc(TimePoint t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // Month and day count from 1, so the fallback date is 33, not 0.
  if (!gmtime_r(&secs, &tm)) return {0, (0 << 9) | (1 << 5) | 1};
  int year = tm.tm_year + 1900;
  if (year < 1980 || year > 2107) return {0, (0 << 9) | (1 << 5) | 1};
  // Seconds are stored halved, so odd ones round down: 13:45:31 becomes 26624 + 1440 + 15 = 28079.
  // The year has seven bits, hence the range 1980 to 1980 + 127.
  return {static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)),
          static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)};
}

ZipWriter::ZipWriter(DosTime modified) : modified_(modified) {
  zip_error_t error;
  zip_error_init(&error);
  buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer_) throw ZipError(ZipError::Kind::Archive, error_text(&error));
  archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
  if (!archive_) {
    zip_source_free(buffer_);
    throw ZipError(ZipError::Kind::Archive, error_text(&error));
  }
  zip_error_fini(&error);
  // The archive is read back from the buffer after it is closed.
  zip_source_keep(buffer_);
  compressor_ = libdeflate_alloc_compressor(6);
  if (!compressor_) throw ZipError(ZipError::Kind::Archive, "Malloc failure");
}

ZipWriter::~ZipWriter() {
  // Still set when finish was not called or failed; discarding drops the entries without writing
  // them.
  if (archive_) zip_discard(archive_);
  if (buffer_) zip_source_free(buffer_);
  if (compressor_) libdeflate_free_compressor(compressor_);
}

void ZipWriter::add(const std::string& name, std::string_view bytes) {
  auto* p = new Precompressed{{}, bytes.size(), 0, 0, {}};
  zip_error_init(&p->error);
  p->crc = libdeflate_crc32(0, bytes.data(), bytes.size());
  // Left uninitialised: zero-filling a buffer the size of the input costs
  // more than compressing into it.
  size_t bound = libdeflate_deflate_compress_bound(compressor_, bytes.size());
  std::unique_ptr<char[]> packed(new char[bound]);
  // The bound covers the worst case for this length, so the compressor cannot run out of room and
  // return 0.
  size_t n = libdeflate_deflate_compress(compressor_, bytes.data(), bytes.size(), packed.get(), bound);
  p->data.assign(packed.get(), n);
  zip_source_t* source = zip_source_function(archive_, precompressed_source, p);
  if (!source) {
    // No source took over the record, so it is freed by hand.
    zip_error_fini(&p->error);
    delete p;
    throw ZipError(ZipError::Kind::Archive, zip_strerror(archive_));
  }
  zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes the source only on success; freeing it here runs the callback's free command,
    // which deletes p.
    zip_source_free(source);
    throw ZipError(ZipError::Kind::Archive, zip_strerror(archive_));
  }
  auto i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, 6) != 0 ||
      zip_file_set_dostime(archive_, i, modified_.time, modified_.date, 0) != 0 ||
      zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0)
    throw ZipError(ZipError::Kind::Archive, zip_strerror(archive_));
}

std::string ZipWriter::finish() {
  // A failed close leaves the archive open, so its error text can still be read and the destructor
  // discards it. A successful one frees it, hence the null below.
  if (zip_close(archive_) != 0) throw ZipError(ZipError::Kind::Archive, zip_strerror(archive_));
  archive_ = nullptr;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_open(buffer_) != 0)
    throw ZipError(ZipError::Kind::Archive, zip_error_strerror(zip_source_error(buffer_)));
  std::string out;
  if (zip_source_stat(buffer_, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) out.reserve(st.size);
  char chunk[256 * 1024];
  for (;;) {
    zip_int64_t n = zip_source_read(buffer_, chunk, sizeof chunk);
    if (n < 0) {
      // Copied before the source is closed, while the error still describes the failed read.
      std::string text = zip_error_strerror(zip_source_error(buffer_));
      zip_source_close(buffer_);
      throw ZipError(ZipError::Kind::Archive, text);
    }
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  zip_source_close(buffer_);
  return out;
}

}  // namespace kv
