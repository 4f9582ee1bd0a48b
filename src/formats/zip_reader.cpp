/*
 * Finds entries of a ZIP archive by name and unpacks them whole into memory, checking sizes and
 * checksums on the way. find opens an entry's data stream in one of two forms: raw compressed
 * bytes for the methods raw_decoder_handles accepts, unpacked bytes for the others. read asks the
 * same question to choose its path, so the two must agree. The stream lives in the Entry and moves
 * forward as it is read, so a found Entry gives its data once and must be found again for a second
 * read. The reader adds up the bytes of successful reads and holds later ones against the archive
 * limit.
 */
#include "src/formats/zip_reader.hpp"

#include <unistd.h>
#include <libdeflate.h>
#include <zip.h>

#include <memory>

#include "src/core/files.hpp"
#include "src/formats/zip_codecs.hpp"
#include "src/formats/zip_error.hpp"

namespace kv {
namespace {

std::string libzip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

[[noreturn]] void throw_too_large(const std::string& name, std::uint64_t limit) {
  throw ZipError(ZipError::Kind::Archive,
                 "entry \"" + name + "\" unpacks to more than " + std::to_string(limit) + " bytes");
}

}  // namespace

ZipReader::ZipReader(const std::string& path) {
  std::string error;
  files::Fd fd = files::open_regular_file(path, error);
  if (!fd.valid()) throw ZipError(ZipError::Kind::Io, error);
  int code = 0;
  // On failure libzip leaves the descriptor alone, so fd keeps it until the release below.
  archive_ = zip_fdopen(fd.get(), ZIP_RDONLY, &code);
  if (!archive_) throw ZipError(ZipError::Kind::Archive, libzip_error_text(code));
  // The archive closes it from now on.
  fd.release();
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::optional<ZipReader::Entry> ZipReader::find(std::string_view name) {
  // libzip takes a C string and would stop at the NUL: "a\0b" would then find the entry "a".
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string wanted(name);
  zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
  // libzip fills only the fields it marks in valid; read relies on these sizes and the checksum,
  // so an entry lacking one counts as absent.
  const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                              ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
  if ((st.valid & needed) != needed) return std::nullopt;
  if (st.encryption_method != ZIP_EM_NONE) return std::nullopt;
  int method = st.comp_method;
  bool known = method == ZIP_CM_STORE || method == ZIP_CM_BZIP2 || raw_decoder_handles(method);
  if (!known) return std::nullopt;
  // With this flag libzip hands out the stored bytes without unpacking or checking them; read_raw
  // does both.
  zip_flags_t flags = raw_decoder_handles(method) ? ZIP_FL_COMPRESSED : 0;
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), flags);
  if (!file) return std::nullopt;
  // Copies of an Entry share one stream and its position; the last copy closes it.
  return Entry{static_cast<std::uint64_t>(index), wanted, method, st.size, st.comp_size, st.crc,
               std::shared_ptr<zip_file_t>(file, zip_fclose)};
}

std::string ZipReader::read(const Entry& entry) {
  if (entry.size > kMaxEntryBytes || entry.compressed_size > kMaxEntryBytes)
    throw_too_large(entry.name, kMaxEntryBytes);
  // The sum cannot overflow, since the check above bounds entry.size. Two entries of 512 MiB reach
  // exactly 1 GiB and pass; a third with even one byte is refused.
  if (total_read_ + entry.size > kMaxTotalBytes)
    throw ZipError(ZipError::Kind::Archive,
                   "the archive unpacks to more than " + std::to_string(kMaxTotalBytes) + " bytes");
  std::string data = raw_decoder_handles(entry.method) ? read_raw(entry) : read_with_libzip(entry);
  if (data.size() != entry.size)
    throw ZipError(ZipError::Kind::Io, "entry \"" + entry.name + "\" is truncated");
  total_read_ += data.size();
  return data;
}

std::string ZipReader::read_with_libzip(const Entry& entry) {
  zip_file_t* file = entry.file.get();
  std::string out;
  out.reserve(static_cast<size_t>(entry.size));
  char buf[64 * 1024];
  for (;;) {
    // libzip compares the checksum at the end of the data, and a mismatch arrives as a negative
    // count.
    zip_int64_t n = zip_fread(file, buf, sizeof buf);
    if (n < 0) throw ZipError(ZipError::Kind::Io, zip_file_strerror(file));
    if (n == 0) break;
    // The declared size is the limit: a lying header does not let the
    // entry inflate further.
    if (out.size() + static_cast<size_t>(n) > entry.size) throw_too_large(entry.name, entry.size);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string ZipReader::read_raw(const Entry& entry) {
  zip_file_t* file = entry.file.get();
  std::string packed;
  char buf[64 * 1024];
  for (;;) {
    zip_int64_t n = zip_fread(file, buf, sizeof buf);
    if (n < 0) throw ZipError(ZipError::Kind::Io, zip_file_strerror(file));
    if (n == 0) break;
    packed.append(buf, static_cast<size_t>(n));
    // One buffer past the declared size is enough to fail the comparison below, so an overlong
    // stream is not collected further.
    if (packed.size() > entry.compressed_size) break;
  }
  if (packed.size() != entry.compressed_size)
    throw ZipError(ZipError::Kind::Io, "entry \"" + entry.name + "\" is truncated");
  std::string out;
  try {
    out = decode_raw_entry(entry.method, packed, static_cast<size_t>(entry.size),
                           static_cast<size_t>(entry.size));
  } catch (const CodecError& e) {
    if (e.kind() == CodecError::Kind::TooLarge) throw_too_large(entry.name, entry.size);
    throw ZipError(ZipError::Kind::Io, e.what());
  }
  // These decoders do not check the entry's CRC themselves.
  if (libdeflate_crc32(0, out.data(), out.size()) != entry.crc) throw ZipError(ZipError::Kind::Io, "CRC error");
  return out;
}

}  // namespace kv
